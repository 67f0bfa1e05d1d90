/*
 * Drives the player's follow camera and turns clicks on the ground into walk targets. Orbit, Zoom
 * and SetMobileCameraOptions set the angles, the distance and its limit, and LateUpdate has
 * PlaceCamera apply them unless a quest camera takes the frame. ClickGround casts a ray through
 * the same camera.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/Quat.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "world/WarriorPlayer.h"
#include "world/WorldMap.h"

namespace Kelvox::World {

using Platform::Quat;
using Platform::Vec3;

namespace {

constexpr Platform::LayerMask CastLayers = ~Platform::LayerMask::Of(WarriorPlayer::IgnoredLayer);

}  // namespace

void WarriorPlayer::Orbit(float dx, float dy) {
  yaw_ += dx * OrbitDegreesPerUnit;
  // Wraps the yaw into one turn, also from below: -10 has a floor of -1 and becomes 350.
  yaw_ -= 360 * std::floor(yaw_ / 360);
  pitch_ = std::clamp(pitch_ - dy * OrbitDegreesPerUnit, MinPitch, MaxPitch);
}

void WarriorPlayer::Zoom(float amount) {
  distance_ = std::clamp(distance_ - std::clamp(amount, -1.0f, 1.0f) * ZoomStep, MinDistance, zoomLimit_);
}

void WarriorPlayer::SetMobileCameraOptions(bool farZoom, bool wideFov) {
  zoomLimit_ = farZoom ? FarZoomLimit : NearZoomLimit;
  // A lower limit pulls the camera in at once; a higher one leaves the distance for Zoom to
  // change.
  distance_ = std::min(distance_, zoomLimit_);
  Platform::Camera* camera = view_.Get();
  if (camera == nullptr) return;
  // Read once, before the first change; a later reading could take the wide angle for the normal
  // one.
  if (normalFov_ <= 0) normalFov_ = camera->FieldOfView();
  camera->SetFieldOfView(wideFov ? WideFieldOfView : normalFov_);
}

void WarriorPlayer::LateUpdate() {
  Platform::Camera* camera = view_.Get();
  if (camera == nullptr) return;
  // A quest camera that returns true has placed the view itself, so nothing here may move it
  // afterwards.
  if (QuestCamera && QuestCamera(*camera)) return;
  PlaceCamera(*camera, static_cast<float>(Platform::Runtime::Current().Get<Platform::FrameTime>().DeltaTime()));
}

void WarriorPlayer::PlaceCamera(Platform::Camera& camera, float step) {
  const Quat rotation = Quat::AngleAxis(yaw_, Vec3::Up()) * Quat::AngleAxis(pitch_, Vec3::Right());
  const Vec3 pivot = Object().Position() + Vec3{0, ridingPony_ ? RidingPivotHeight : PivotHeight, 0};
  const Vec3 direction = rotation * Vec3::Back();
  float wanted = distance_;
  const auto hit =
      Platform::PhysicsWorld::Active().SphereCast(pivot, CameraRadius, direction, distance_, CastLayers,
                                                  Platform::Triggers::Ignore);
  if (hit) wanted = std::max(hit->distance - CameraClearance, CameraNearest);
  // The camera jumps in at once so that it does not stay behind an obstacle, and eases back out
  // when the way is free.
  if (wanted < cameraDistance_) {
    cameraDistance_ = wanted;
  } else {
    // The exponential makes the easing depend on elapsed time, not on the number of frames: two
    // half steps cover as much as one whole step.
    cameraDistance_ += (wanted - cameraDistance_) * std::clamp(1 - std::exp(-CameraEaseRate * step), 0.0f, 1.0f);
  }
  Platform::SceneObject& node = camera.Object();
  // The shake is added to the final position only, so it never builds up in the stored distance.
  node.SetPosition(pivot + direction * cameraDistance_ + Shake(Now()));
  node.SetRotation(rotation);
}

Vec3 WarriorPlayer::Shake(double now) {
  // A power of 0 or below also has to stop here, since the draw below uses the power less one as
  // its upper bound.
  if (!(now < waveUntil_) || wavePower_ <= 0) return {};
  const auto frame = static_cast<int64_t>(std::floor(now * ShakeFramesPerSecond));
  // A new offset is drawn only when the shake frame changes, so the pace of the shake does not
  // follow the display rate.
  if (frame != waveFrame_) {
    waveFrame_ = frame;
    const auto draw = [&] { return static_cast<float>(waveRandom_.Range(0, wavePower_ - 1)) * ShakeUnit; };
    const float x = draw();
    const float y = draw();
    waveOffset_ = {x, y, draw()};
  }
  return waveOffset_;
}

// ---- click to move ------------------------------------------------------------------------------------------------

void WarriorPlayer::ClickGround(Platform::Vec2 screen) {
  Platform::Camera* camera = view_.Get();
  WorldMap* map = map_.Get();
  if (camera == nullptr || map == nullptr) return;
  const auto hit = Platform::PhysicsWorld::Active().Raycast(camera->ScreenPointToRay(screen), ClickDistance,
                                                            CastLayers, Platform::Triggers::Ignore);
  // Only the first thing hit counts: a click on a wall does nothing, even with ground behind it.
  if (!hit || !OnGroundOrDeck(*hit)) return;
  if (map->CanWalk(hit->point)) GoTo(hit->point, Reach);
}

bool WarriorPlayer::OnGroundOrDeck(const Platform::RaycastHit& hit) const {
  if (hit.collider != nullptr && hit.collider->IsTerrain()) return true;
  WorldMap* map = map_.Get();
  float deck = 0;
  // The height has to match as well, since a point above or below a bridge shares its place on the
  // map.
  return map != nullptr && map->TryGetBridgeHeight(hit.point, deck) && std::fabs(hit.point.y - deck) <= DeckTolerance;
}

}  // namespace Kelvox::World
