/*
 * Turns animation events into positioned map sounds by two routes. Events at the very start of a
 * clip are read straight from it by BeginMotion, while fired events reach OriginalSound through
 * the receiver bound in Awake and must pass Accepts. Both routes end in Sound, which does nothing
 * while there is no map audio.
 */
#include "world/OriginalMotionAudio.h"

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimationEvent.h"
#include "platform/assets/JsonRecord.h"
#include "platform/scene/SceneObject.h"
#include "world/OriginalMapAudio.h"

namespace Kelvox::World {

namespace {

constexpr int kBaseLayer = 0;

}  // namespace

OriginalMotionAudio::Fields OriginalMotionAudio::ReadFields(const Platform::JsonRecord& record) {
  return Fields{record.Bool("localPlayer")};
}

void OriginalMotionAudio::Awake() {
  animator_ = Platform::Ref<Platform::Animator>(Object().GetComponent<Platform::Animator>());
  receiver_ = Object().BindAnimationEvent(std::string(EventName),
                                          [this](const Platform::AnimationEvent& event) { OriginalSound(event); });
}

void OriginalMotionAudio::Sound(std::string_view key) {
  if (OriginalMapAudio* audio = OriginalMapAudio::Instance()) audio->Play(key, Object().Position(), !localPlayer_, true);
}

void OriginalMotionAudio::BeginMotion(const Platform::AnimationClip* clip, std::string_view alias) {
  // Set before the null check, so the legacy filter in Accepts follows the new motion even without
  // a clip.
  activeMotion_ = alias;
  if (clip == nullptr) return;
  for (const Platform::AnimationEventDefinition& event : clip->Events()) {
    // Stopping here relies on events sorted by time: with 0, 0.00005 and 0.3 the first two play
    // and the third ends the scan.
    if (event.time > StartEventTime) break;
    if (event.function == EventName) Sound(event.stringParameter);
  }
}

bool OriginalMotionAudio::Accepts(const Platform::AnimationEvent& event) const {
  // Until a motion has been named, every legacy event passes.
  if (event.FiredByLegacy()) return activeMotion_.empty() || event.legacyClip == activeMotion_;
  const Platform::Animator* animator = animator_.Get();
  if (animator != nullptr && animator->IsInTransition(kBaseLayer)) {
    return event.animatorState.fullPathHash == animator->NextState(kBaseLayer).fullPathHash;
  }
  // The bound is inclusive, so two clips blended at exactly 0.5 both sound.
  return event.animatorClipWeight >= MinimumWeight;
}

void OriginalMotionAudio::OriginalSound(const Platform::AnimationEvent& event) {
  if (Accepts(event)) Sound(event.StringParameter());
}

}  // namespace Kelvox::World
