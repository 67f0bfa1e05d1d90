#pragma once
// The runtime's animation service: once per frame, after the routines and before LateUpdate, every enabled
// animator and clip player on an active object advances by the frame's game time.

#include <vector>

#include "platform/scene/Ref.h"

namespace Kelvox::Platform {

class Animator;
class ClipPlayer;
class FrameTime;

class AnimationSystem {
 public:
  explicit AnimationSystem(const FrameTime& time) : time_(&time) {}

  // Frame step.
  void Tick();

 private:
  friend class Animator;
  friend class ClipPlayer;
  void Add(Animator& animator);
  void Add(ClipPlayer& player);

  const FrameTime* time_;
  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<ClipPlayer>> players_;
  // Reused each frame so that a steady scene steps without allocating.
  std::vector<Ref<Animator>> animatorsNow_;
  std::vector<Ref<ClipPlayer>> playersNow_;
};

}  // namespace Kelvox::Platform
