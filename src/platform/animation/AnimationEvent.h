#pragma once
// A clip event as its handlers receive it: the definition, and who fired it. An animator fills the state that
// played the clip and the clip's blend weight; the legacy clip player fills the name of its clip instead.

#include <string>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimatorStateInfo.h"

namespace Kelvox::Platform {

struct AnimationEvent {
  enum class Origin { Animator, Legacy };

  AnimationEventDefinition definition{};
  Origin origin = Origin::Animator;
  // With Origin::Animator: the state whose clip fired, and that clip's weight in the blend (0 to 1).
  AnimatorStateInfo animatorState{};
  float animatorClipWeight = 1;
  // With Origin::Legacy: the name of the clip (as the clip player knows it) that fired.
  std::string legacyClip{};

  const std::string& Function() const { return definition.function; }
  const std::string& StringParameter() const { return definition.stringParameter; }
  int32_t IntParameter() const { return definition.intParameter; }
  float FloatParameter() const { return definition.floatParameter; }
  bool FiredByAnimator() const { return origin == Origin::Animator; }
  bool FiredByLegacy() const { return origin == Origin::Legacy; }
};

}  // namespace Kelvox::Platform
