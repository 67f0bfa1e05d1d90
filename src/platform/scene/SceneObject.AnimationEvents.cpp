/*
 * Gives an object named animation event handlers, creating the table on the first binding; without
 * a table, sending an event reaches no handler and returns 0.
 */
#include "platform/animation/AnimationEventHandlers.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

Subscription SceneObject::BindAnimationEvent(std::string function,
                                             std::function<void(const AnimationEvent&)> handler) {
  if (!animationEvents_) animationEvents_ = std::make_unique<AnimationEventHandlers>();
  const uint64_t id = animationEvents_->Add(std::move(function), std::move(handler));
  // Holds a Ref instead of a plain pointer, so a subscription ended after the object's destruction
  // does nothing.
  return Subscription([self = Ref<SceneObject>(this), id] {
    if (SceneObject* alive = self.Get(); alive != nullptr && alive->animationEvents_) {
      alive->animationEvents_->Remove(id);
    }
  });
}

size_t SceneObject::SendAnimationEvent(const AnimationEvent& event) {
  return animationEvents_ ? animationEvents_->Send(event, name_) : 0;
}

}  // namespace Kelvox::Platform
