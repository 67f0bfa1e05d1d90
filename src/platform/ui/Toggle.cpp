/*
 * A click, through the subscription, and a submit, through DefaultReaction, both end in SetValue,
 * which ignores an unchanged value and otherwise stores the new one before sending the event.
 */
#include "platform/ui/Toggle.h"

namespace Kelvox::Platform {

Toggle::Toggle() : Toggle(std::string()) {}

Toggle::Toggle(std::string text) : text_(std::move(text)) {
  SetFocusable(true);
  clickHook_ = On<ClickEvent>([this](ClickEvent&) { SetValue(!value_); });
}

void Toggle::SetValue(bool value) {
  if (value == value_) return;
  ChangeEvent<bool> change;
  change.previousValue = value_;
  change.newValue = value_ = value;
  Send(change);
}

void Toggle::DefaultReaction(const void* eventKey, EventBase&) {
  if (eventKey == EventKeyOf<NavigationSubmitEvent>()) SetValue(!value_);
}

}  // namespace Kelvox::Platform
