/*
 * Steps the registered animators, then the clip players, by the frame's delta time. Nothing
 * unregisters: the lists hold Refs, and those that have gone empty are dropped at the next tick. A
 * step that throws a standard exception is logged and the others still run.
 */
#include "platform/animation/AnimationSystem.h"

#include <fmt/format.h>

#include <exception>

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/scene/FrameTime.h"

namespace Kelvox::Platform {

namespace {

// Steps a copy of the list, so that handlers adding or destroying components during a step leave it intact.
template <class T>
void StepAll(std::vector<Ref<T>>& list, std::vector<Ref<T>>& now, double dt, const char* what) {
  std::erase_if(list, [](const Ref<T>& r) { return !r; });
  now.assign(list.begin(), list.end());
  for (const Ref<T>& entry : now) {
    // An earlier step may have destroyed or disabled this component, so it is checked just before
    // its turn.
    T* alive = entry.Get();
    if (alive == nullptr || !alive->IsActiveAndEnabled()) continue;
    try {
      alive->Advance(dt);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("{}.Advance failed: {}", what, error.what()));
    }
  }
}

}  // namespace

void AnimationSystem::Add(Animator& animator) { animators_.emplace_back(animator); }
void AnimationSystem::Add(ClipPlayer& player) { players_.emplace_back(player); }

void AnimationSystem::Tick() {
  const double dt = time_->DeltaTime();
  StepAll(animators_, animatorsNow_, dt, "Animator");
  StepAll(players_, playersNow_, dt, "ClipPlayer");
}

}  // namespace Kelvox::Platform
