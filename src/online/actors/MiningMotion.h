#pragma once
// Times one mining action on one actor and spawns its impact effect: the action lasts two seconds a stroke, the
// first impact comes a set time after the start and the next ones a set duration apart, each replacing the last.
// The effect and its timing come from a catalog shared by every instance, read again after a content change.
// Times are unscaled; main thread only.

#include <string_view>

#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Network {

class MiningMotion {
 public:
  static constexpr std::string_view CatalogName = "MiningEffects/event";
  static constexpr std::string_view EffectFolder = "MiningEffects/";
  static constexpr std::string_view ImpactName = "Original mining impact";
  static constexpr double SecondsPerStroke = 2;
  static constexpr double DefaultFirstImpact = 0.934307;

  MiningMotion() = default;
  ~MiningMotion() { Dispose(); }
  MiningMotion(const MiningMotion&) = delete;
  MiningMotion& operator=(const MiningMotion&) = delete;

  void Start(int count);
  // Every frame while the owner mines, with the owner's object.
  void Tick(const Platform::SceneObject& actor);
  // Destroys the impact and ends the action.
  void Dispose();
  // Forgets the shared catalog, as a content change does (tests that change the content between runtimes).
  static void ResetForTests();
  // Seconds left of the action, never below 0.
  double Remaining() const;

  Platform::SceneObject* Impact() const { return current_.Get(); }
  double Next() const { return next_; }

 private:
  static double Now();

  Platform::Ref<Platform::SceneObject> current_{};
  double end_ = 0;
  double next_ = 0;
};

}  // namespace Kelvox::Network
