/*
 * Turns fishing and digging events into what the actor shows: a clip on its model and a helper
 * object that times the effects. Both handlers ignore dead actors and non-players, create the
 * helper on first need and reuse it afterwards. The meaning of an event's fields depends on the
 * handler: `Type` is the fishing phase here, and `Value` the number of strokes.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "online/actors/OnlineActors.h"
#include "platform/core/Quat.h"

namespace Kelvox::Network {

namespace {

enum FishingPhase : int32_t { Throw = 0, Stop = 1, Bite = 2, Catch = 3, Fail = 4 };

struct FishingStep {
  std::string_view clip;
  std::string_view surface;
};

// By phase: the clip the fisher plays and the surface effect's phase.
constexpr std::array<FishingStep, 5> kFishing{{
    {"fishingThrow", "Throw"},
    {"fishingStop", "Stop"},
    {"fishingWait", "React"},
    {"fishingCatch", "Catch"},
    {"fishingFail", "Fail"},
}};

}  // namespace

void OnlineActors::Fishing(Actor& actor, const WorldEvent& event) {
  if (!actor.Player() || actor.Dead) return;
  const int32_t phase = event.Type;
  // A bite counts only while a cast is out.
  if (phase == Bite && !actor.Fishing) return;
  // Set before the range check, so an unknown phase still ends the fishing state although it plays
  // nothing.
  actor.Fishing = phase == Throw || phase == Bite;
  if (phase == Throw) Turn(actor, event.Angle);
  if (phase < Throw || phase > Fail) return;
  const FishingStep& step = kFishing[static_cast<size_t>(phase)];
  std::optional<Platform::Vec3> point;
  // A throw picks a new point, after Turn so that it lies along the new facing. Later phases pass
  // none and keep the throw's point, unless the helper has yet to be made.
  if (phase == Throw || !actor.FishingSurface) {
    point = FishingSurfaceEffects::CastPoint(*map_, actor.Object->Position(), actor.Object->Rotation().EulerAngles().y);
  }
  if (!actor.FishingSurface) actor.FishingSurface = std::make_unique<FishingSurfaceEffects>();
  actor.FishingSurface->Play(step.surface, point);
  Play(actor, step.clip);
  const Platform::ClipPlayer* player = actor.Animation.Get();
  const Platform::ClipState* clip = player != nullptr ? player->State(step.clip) : nullptr;
  actor.FishingUntil = Now() + (clip != nullptr ? clip->Length() : MissingFishingClip);
}

void OnlineActors::DigMotion(Actor& actor, const WorldEvent& event) {
  if (!actor.Player() || actor.Dead || event.Value < FewestStrokes || event.Value > MostStrokes) return;
  if (const Actor* vein = Find(event.TargetVid); vein != nullptr && vein->Object) {
    Platform::Vec3 offset = vein->Object->Position() - actor.Object->Position();
    // Flattened so that a vein higher or lower does not tilt the actor; the length check then
    // avoids facing along a direction of almost no length.
    offset.y = 0;
    if (offset.SqrMagnitude() > FacingOffset) actor.Object->SetRotation(Platform::Quat::LookRotation(offset));
  }
  if (!actor.Mining) actor.Mining = std::make_unique<MiningMotion>();
  actor.Mining->Start(event.Value);
  Play(actor, "dig");
}

}  // namespace Kelvox::Network
