/*
 * Advances the registry by one frame. Tick first serves the quest, the target gauge, hover and
 * approach, then takes each actor that still has its scene object through TickActor: position,
 * clips, label. Actor.End above zero is the shared sign of a move under way; Interpolate clears it
 * on arrival and KeepClips reads it to choose between moving and idling.
 */
#include <algorithm>

#include "online/actors/OnlineActors.h"
#include "platform/app/Screen.h"
#include "platform/render/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Panel.h"
#include "world/WorldMap.h"

namespace Kelvox::Network {

void OnlineActors::Tick(bool allowApproach) {
  if (disposed_) return;
  TickQuest();
  if (targetGauge_) targetGauge_->Tick();
  if (allowApproach) {
    UpdateHover(!DialogOpen());
    ApproachStep();
  } else {
    UpdateHover(false);
  }
  const Platform::Camera* camera = Platform::Camera::Main();
  // Without a main camera no actor is advanced, but positions come from the clock and not from
  // frame steps, so the next frame with a camera puts them where they belong.
  if (camera == nullptr) return;
  const double now = Now();
  for (const std::unique_ptr<Actor>& actor : order_) {
    if (actor->Object) TickActor(*actor, *camera, now);
  }
  TickDamageNumbers();
}

void OnlineActors::TickActor(Actor& actor, const Platform::Camera& camera, double now) {
  if (actor.FishingSurface) actor.FishingSurface->Tick();
  // Moving comes before the clips: an actor that arrives in this frame already has End at 0 when
  // KeepClips looks, and can go idle at once.
  if (actor.End > 0) Interpolate(actor, now);
  bool mining = false;
  if (actor.Mining) {
    if (actor.Mining->Remaining() > 0) {
      actor.Mining->Tick(*actor.Object);
      mining = true;
    } else {
      actor.Mining.reset();
    }
  }
  if (!mining) KeepClips(actor, now);
  if (actor.Dead) return;
  if (Platform::Label* label = actor.Label.Get()) {
    Project(camera, actor.Object->Position() + Platform::Vec3::Up() * (actor.Height + LabelLift), *label);
  }
}

void OnlineActors::Interpolate(Actor& actor, double now) const {
  const double span = actor.End - actor.Start;
  // A move from 10 to 12 seen at 10.5 gives t 0.25; the clamp keeps a late frame from overshooting
  // the destination.
  const float t = span > 0 ? static_cast<float>(std::clamp((now - actor.Start) / span, 0.0, 1.0)) : 0.0f;
  Platform::Vec3 point = actor.Origin + (actor.Destination - actor.Origin) * t;
  float height = 0;
  if (map_->TryGetHeight(point, height)) point.y = height;
  actor.Object->SetPosition(point);
  if (t >= 1) actor.End = 0;
}

void OnlineActors::KeepClips(Actor& actor, double now) {
  if (actor.Dead || now < actor.FishingUntil || now < actor.EmotionUntil) return;
  const Platform::ClipPlayer* player = actor.Animation.Get();
  if (player == nullptr || player->IsPlaying("attack") || player->IsPlaying("hit")) return;
  if (actor.Fishing) {
    Play(actor, "fishingWait");
  } else if (actor.End > 0) {
    PlayMove(actor);
  } else {
    Play(actor, "idle");
  }
}

void OnlineActors::Project(const Platform::Camera& camera, Platform::Vec3 point, Platform::Label& label) const {
  const Platform::Screen& screen = Platform::Runtime::Current().Get<Platform::Screen>();
  const Platform::Vec3 at = camera.WorldToScreenPoint(point);
  const auto width = static_cast<float>(screen.Width());
  const auto height = static_cast<float>(screen.Height());
  const Platform::Element* document = document_.Get();
  const Platform::Panel* panel = document != nullptr ? document->GetPanel() : nullptr;
  Platform::Style& style = label.InlineStyle();
  // The tests are negated so that a NaN coordinate, which fails every comparison, hides the label
  // too.
  if (panel == nullptr || !(at.z > 0) || !(at.z < LabelDepth) || !(at.x >= 0) || !(at.x < width) || !(at.y >= 0) ||
      !(at.y < height)) {
    style.display = Platform::Display::None;
    return;
  }
  // The y axis is turned over for the panel: at height 1080, y 1000 becomes 80.
  const Platform::Vec2 place = panel->ScreenToPanel({at.x, height - at.y});
  style.display = Platform::Display::Flex;
  style.left = Platform::Length::Px(place.x);
  style.top = Platform::Length::Px(place.y);
}

}  // namespace Kelvox::Network
