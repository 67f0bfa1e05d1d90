#pragma once
// The runtime's animation service: once per frame, after the routines and before LateUpdate, every enabled
// animator on an active object advances by the frame's game time.

#include <vector>

#include "platform/scene/Ref.h"

namespace Kelvox::Platform {

class Animator;
class FrameTime;

class AnimationSystem {
 public:
  explicit AnimationSystem(const FrameTime& time) : time_(&time) {}

  // Frame step.
  void Tick();

 private:
  friend class Animator;
  void Add(Animator& animator);

  const FrameTime* time_;
  std::vector<Ref<Animator>> animators_;
};

}  // namespace Kelvox::Platform
