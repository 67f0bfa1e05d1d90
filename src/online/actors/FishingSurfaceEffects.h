#pragma once
// Schedules the water-surface effect of one fishing actor: each phase names an effect that is spawned a set time
// after the phase starts, and the looping phases settle back into "Wait", which repeats itself. The phases come
// from a catalog shared by every instance and read again after a content change. Times are unscaled; main thread.

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Vec3.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::World {
class WorldMap;
}

namespace Kelvox::Network {

class FishingSurfaceEffects {
 public:
  static constexpr std::string_view CatalogName = "FishingEffects/events";
  static constexpr std::string_view EffectFolder = "FishingEffects/";
  static constexpr std::string_view SurfacePrefix = "Fishing surface ";
  static constexpr std::string_view WaitPhase = "Wait";
  static constexpr float CastDistance = 6;

  struct MotionEvent {
    std::string phase{};
    std::string effect{};
    double time = 0;
    double duration = 0;
  };

  FishingSurfaceEffects() = default;
  ~FishingSurfaceEffects() { Dispose(); }
  FishingSurfaceEffects(const FishingSurfaceEffects&) = delete;
  FishingSurfaceEffects& operator=(const FishingSurfaceEffects&) = delete;

  // The point 6 ahead of the origin along the yaw (degrees), at the water's height there, else the origin's.
  static Platform::Vec3 CastPoint(World::WorldMap& map, Platform::Vec3 origin, float angle);

  // Takes the point when given, schedules the phase now and ticks once.
  void Play(std::string_view phase, std::optional<Platform::Vec3> point);
  void Schedule(std::string_view phase, double now);
  void Tick();
  // Destroys the spawned effect and forgets what was pending.
  void Dispose();
  // Forgets the shared catalog, as a content change does (tests that change the content between runtimes).
  static void ResetForTests();
  // Reads the shared catalog when it is not read yet.
  static void Load();
  // The catalog's event of a phase, or null.
  static const MotionEvent* Find(std::string_view phase);

  Platform::SceneObject* Surface() const { return surface_.Get(); }
  const MotionEvent* Pending() const { return pending_; }
  double EventAt() const { return eventAt_; }
  double LoopAt() const { return loopAt_; }
  Platform::Vec3 Point() const { return point_; }

 private:
  static double Now();

  const MotionEvent* pending_ = nullptr;
  // The catalog generation `pending_` points into.
  int pendingGeneration_ = 0;
  double eventAt_ = 0;
  double loopAt_ = std::numeric_limits<double>::infinity();
  Platform::Vec3 point_{};
  Platform::Ref<Platform::SceneObject> surface_{};
};

}  // namespace Kelvox::Network
