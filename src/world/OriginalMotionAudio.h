#pragma once
// Plays the sounds an animated character's clips name: each clip event "OriginalSound" carries a sound key in its
// string parameter. While the base layer cross-fades only the state being entered sounds, outside a cross-fade a
// clip needs at least half the blend weight, and legacy clips sound only for the motion last begun. The local
// player's sounds skip the map audio's rate and distance limits.

#include <string>
#include <string_view>

#include "platform/animation/Animator.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {
class AnimationClip;
struct AnimationEvent;
class JsonRecord;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class OriginalMotionAudio : public Platform::Component {
 public:
  static constexpr std::string_view EventName = "OriginalSound";
  static constexpr float MinimumWeight = 0.5f;
  // Events at or before this clip time sound when the motion begins.
  static constexpr float StartEventTime = 0.0001f;

  struct Fields {
    bool localPlayer = false;
  };
  static Fields ReadFields(const Platform::JsonRecord& record);

  OriginalMotionAudio() = default;
  explicit OriginalMotionAudio(const Fields& fields) : localPlayer_(fields.localPlayer) {}

  bool LocalPlayer() const { return localPlayer_; }
  void SetLocalPlayer(bool local) { localPlayer_ = local; }
  // The name of the legacy animation last begun.
  const std::string& ActiveMotion() const { return activeMotion_; }
  void SetActiveMotion(std::string alias) { activeMotion_ = std::move(alias); }

  // A legacy animation starts on the character: its sound events at the very start play now.
  void BeginMotion(const Platform::AnimationClip* clip, std::string_view alias);
  // The receiver of the clip events named "OriginalSound".
  void OriginalSound(const Platform::AnimationEvent& event);

 protected:
  void Awake() override;

 private:
  bool Accepts(const Platform::AnimationEvent& event) const;
  void Sound(std::string_view key);

  Platform::Ref<Platform::Animator> animator_{};
  Platform::Subscription receiver_{};
  bool localPlayer_ = false;
  std::string activeMotion_;
};

}  // namespace Kelvox::World
