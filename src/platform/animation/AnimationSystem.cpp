#include "platform/animation/AnimationSystem.h"

#include <fmt/format.h>

#include <exception>

#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/scene/FrameTime.h"

namespace Kelvox::Platform {

void AnimationSystem::Add(Animator& animator) { animators_.emplace_back(animator); }

void AnimationSystem::Tick() {
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
  const double dt = time_->DeltaTime();
  const std::vector<Ref<Animator>> animators = animators_;
  for (const Ref<Animator>& animator : animators) {
    Animator* alive = animator.Get();
    if (alive == nullptr || !alive->IsActiveAndEnabled()) continue;
    try {
      alive->Advance(dt);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("Animator.Advance failed: {}", error.what()));
    }
  }
}

}  // namespace Kelvox::Platform
