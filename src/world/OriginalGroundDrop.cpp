/*
 * Drops an item's look onto the ground along a fixed curve instead of using physics. Initialize
 * measures the look, derives the resting rotation and the spin axis, and notes the start time;
 * until then Update does nothing. Update turns elapsed game time into t, Pose computes the whole
 * pose from t alone, and at t = 1 the component plays its sound and disables itself.
 */
#include "world/OriginalGroundDrop.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Renderer.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "world/GameClock.h"
#include "world/OriginalMapAudio.h"

namespace Kelvox::World {

using Platform::Quat;
using Platform::Vec3;

namespace {

constexpr float kFullTurn = 360;
constexpr float kSpinDegreesPerSecond = 300;
constexpr float kSpinSeconds = 0.03f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kSoundMinDistance = 1;
constexpr float kSoundMaxDistance = 18;

// The union of the world bounds of every renderer below `look`; a look without renderers is a point at itself.
Platform::Bounds LookBounds(const Platform::SceneObject& look) {
  const auto renderers = look.GetComponentsInChildren<Platform::Renderer>();
  if (renderers.empty()) return Platform::Bounds{look.Position(), Vec3::Zero()};
  Platform::Bounds bounds = renderers.front()->WorldBounds();
  for (const Platform::Renderer* renderer : renderers) bounds.Encapsulate(renderer->WorldBounds());
  return bounds;
}

// A tie passes to the later axis: extents (0.1, 0.1, 0.3) give up, and a cube gives forward.
Vec3 ThinnestAxis(Vec3 extents) {
  if (extents.x < extents.y && extents.x < extents.z) return Vec3::Right();
  if (extents.y < extents.z) return Vec3::Up();
  return Vec3::Forward();
}

}  // namespace

void OriginalGroundDrop::Initialize(Platform::SceneObject& look, Vec3 groundNormal,
                                    Platform::AssetRef<Platform::AudioClip> clip, Platform::Random& random) {
  Platform::SceneObject& drop = Object();
  look.SetParent(&drop, false);
  look.SetLocalPosition(Vec3::Zero());
  look.SetLocalRotation(Quat::Identity());
  model_ = &look;

  const Platform::Bounds bounds = LookBounds(look);
  // The look was just reset to the drop's position without rotation, so this is the offset from
  // its pivot to its middle.
  center_ = bounds.center - drop.Position();
  auto& box = look.AddComponent<Platform::BoxCollider>();
  box.SetTrigger(true);
  box.SetCenter(center_);
  const Vec3 size = bounds.Size();
  // A flat item would get a box too thin to hit: 0.4 x 0.02 x 0.3 becomes 0.4 x 0.15 x 0.3.
  box.SetSize({std::max(size.x, MinColliderSize), std::max(size.y, MinColliderSize), std::max(size.z, MinColliderSize)});
  collider_ = &box;

  const float yaw = static_cast<float>(random.NextDouble()) * kFullTurn;
  // Read from right to left: the thinnest axis is stood upright, the item is yawed about it, and
  // the result is tilted to the ground normal.
  finalRotation_ = Quat::FromToRotation(Vec3::Up(), groundNormal) * Quat::AngleAxis(yaw, Vec3::Up()) *
                   Quat::FromToRotation(ThinnestAxis(bounds.extents), Vec3::Up());
  const float radians = Quat::Radians(yaw);
  axis_ = {std::sin(radians), 0, std::cos(radians)};

  auto& source = drop.AddComponent<Platform::AudioSource>();
  source.SetPlayOnAwake(false);
  source.SetClip(std::move(clip));
  source.SetSpatialBlend(1);
  source.SetRolloff(Platform::AudioRolloff::Linear);
  source.SetMinDistance(kSoundMinDistance);
  source.SetMaxDistance(kSoundMaxDistance);
  sound_ = &source;

  started_ = GameTime();
  initialized_ = true;
  Pose(0);
}

void OriginalGroundDrop::Pose(float t) {
  Platform::SceneObject* look = model_.Get();
  if (look == nullptr) return;
  // The height 1 - a starts at 1, peaks at 4/3 when t is 1/3 and ends at 0. The spin starts at 9
  // radians, about -516 degrees, and reaches 0 at t = 1, leaving exactly finalRotation_.
  // Subtracting the turned centre makes the item spin about its middle, not its pivot.
  const float a = (3 * t - 2) * t;
  const float spin = (1 - t) * kSpinDegreesPerSecond * kSpinSeconds * (a - 1) * kDegreesPerRadian;
  const Quat q = Quat::AngleAxis(spin, axis_) * finalRotation_;
  look->SetLocalRotation(q);
  look->SetLocalPosition(Vec3::Up() * (1 - a) - q * center_);
}

void OriginalGroundDrop::Update() {
  if (!initialized_) return;
  const float t = static_cast<float>(std::clamp((GameTime() - started_) / FallSeconds, 0.0, 1.0));
  Pose(t);
  if (t < 1) return;
  landed_ = true;
  if (Platform::AudioSource* source = sound_.Get(); source != nullptr && source->Clip().Get() != nullptr) {
    if (const OriginalMapAudio* audio = OriginalMapAudio::Instance()) source->SetVolume(audio->SoundVolume());
    source->Play();
  }
  // Keeps the sound to a single play: t stays at 1, so another Update would start it again.
  SetEnabled(false);
}

}  // namespace Kelvox::World
