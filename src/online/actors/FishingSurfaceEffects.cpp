/*
 * Runs a fishing actor's water effects as a small timetable. Play stores the point and calls
 * Schedule, which clears the old effect, looks the phase up and sets when to spawn and, for a
 * looping phase, when to go back to Wait; Tick then acts on those times. The instances share one
 * catalog and the event list derived from it. A pending event is a pointer into that list, so its
 * generation is compared before the pointer is used.
 */
#include "online/actors/FishingSurfaceEffects.h"

#include <array>
#include <cmath>
#include <vector>

#include "content/PatchContent.h"
#include "online/actors/EffectCatalog.h"
#include "platform/assets/Template.h"
#include "platform/core/Quat.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "world/WorldMap.h"

namespace Kelvox::Network {

namespace {

// The phases whose effect loops: they come back as "Wait" after their duration.
constexpr std::array<std::string_view, 3> kLooping{"Throw", "Wait", "React"};

// `generation` is the catalog load that `events` was built from. It starts at 0 and the first load
// counts as 1, so the first use builds the list.
struct Shared {
  EffectCatalog catalog{FishingSurfaceEffects::CatalogName};
  int generation = 0;
  std::vector<FishingSurfaceEffects::MotionEvent> events;
};

Shared& Catalog() {
  static Shared shared;
  return shared;
}

// A missing or non-numeric field reads as 0, which for "time" means an effect due as soon as its
// phase starts.
double Number(const nlohmann::json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_number() ? found->get<double>() : 0.0;
}

std::string Text(const nlohmann::json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Rebuilds the event list when the catalog has been loaded anew; the pointers Find gave out before
// that are then invalid.
int Generation() {
  Shared& shared = Catalog();
  const int generation = shared.catalog.Generation();
  if (generation == shared.generation) return generation;
  shared.generation = generation;
  shared.events.clear();
  const nlohmann::json& root = shared.catalog.Get();
  const auto events = root.find("events");
  if (events == root.end() || !events->is_array()) return generation;
  for (const nlohmann::json& record : *events) {
    if (!record.is_object()) continue;
    FishingSurfaceEffects::MotionEvent event{Text(record, "phase"), Text(record, "effect"), Number(record, "time"),
                                             Number(record, "duration")};
    // Each phase occurs once: the first record of a phase stands.
    const bool known = std::ranges::any_of(shared.events, [&](const auto& e) { return e.phase == event.phase; });
    if (!event.phase.empty() && !known) shared.events.push_back(std::move(event));
  }
  return generation;
}

}  // namespace

Platform::Vec3 FishingSurfaceEffects::CastPoint(World::WorldMap& map, Platform::Vec3 origin, float angle) {
  const Platform::Vec3 ahead = Platform::Quat::AngleAxis(angle, Platform::Vec3::Up()) * Platform::Vec3::Forward();
  Platform::Vec3 point = origin + ahead * CastDistance;
  float water = 0;
  point.y = map.TryGetWaterHeight(point, water) ? water : origin.y;
  return point;
}

void FishingSurfaceEffects::Load() { Generation(); }

const FishingSurfaceEffects::MotionEvent* FishingSurfaceEffects::Find(std::string_view phase) {
  Generation();
  for (const MotionEvent& event : Catalog().events) {
    if (event.phase == phase) return &event;
  }
  return nullptr;
}

double FishingSurfaceEffects::Now() { return Platform::Runtime::Current().Get<Platform::FrameTime>().UnscaledTime(); }

void FishingSurfaceEffects::Play(std::string_view phase, std::optional<Platform::Vec3> point) {
  if (point) point_ = *point;
  Schedule(phase, Now());
  Tick();
}

// For example, at `now` 10 a Throw with time 0.5 and duration 3 spawns at 10.5 and gives way to
// Wait at 13. A phase without an event still clears the old effect and leaves nothing scheduled.
void FishingSurfaceEffects::Schedule(std::string_view phase, double now) {
  Dispose();
  const MotionEvent* event = Find(phase);
  if (event == nullptr) return;
  pending_ = event;
  pendingGeneration_ = Catalog().generation;
  eventAt_ = now + event->time;
  if (std::ranges::find(kLooping, phase) != kLooping.end()) loopAt_ = now + event->duration;
}

void FishingSurfaceEffects::Tick() {
  const double now = Now();
  // Comes before the spawn check, so a Wait event with time 0 appears in this same tick.
  if (now >= loopAt_) Schedule(WaitPhase, now);
  // A content change since the schedule leaves the pending event's record gone: nothing is shown.
  if (pending_ != nullptr && pendingGeneration_ != Generation()) pending_ = nullptr;
  if (pending_ == nullptr || now < eventAt_) return;
  // The name is copied and the event cleared before loading, so it is tried once even when its
  // template is missing.
  const std::string effect = pending_->effect;
  pending_ = nullptr;
  const Platform::AssetRef<Platform::Template> asset =
      PatchContent::Load<Platform::Template>(std::string(EffectFolder) + effect);
  if (!asset) return;
  Platform::SceneObject& spawned = asset->Instantiate(Platform::Runtime::Current().Get<Platform::SceneManager>().ActiveScene(),
                                                      nullptr, point_, Platform::Quat::Identity());
  spawned.SetName(std::string(SurfacePrefix) + effect);
  surface_ = Platform::Ref<Platform::SceneObject>(spawned);
}

void FishingSurfaceEffects::Dispose() {
  if (Platform::SceneObject* surface = surface_.Get()) surface->Destroy();
  surface_ = {};
  pending_ = nullptr;
  // Infinity keeps the loop check in Tick false, so an instance with nothing scheduled does not
  // fall into Wait.
  loopAt_ = std::numeric_limits<double>::infinity();
}

void FishingSurfaceEffects::ResetForTests() { Catalog().catalog.Reset(); }

}  // namespace Kelvox::Network
