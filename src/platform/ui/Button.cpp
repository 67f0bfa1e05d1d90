#include "platform/ui/Button.h"

namespace Kelvox::Platform {

Button::Button() : Button(std::string()) {}

Button::Button(std::string text) : Label(std::move(text)) {
  SetFocusable(true);
  // A handler rather than a default action, so clicks on the button's icon or caption count too.
  clickHook_ = On<ClickEvent>([this](ClickEvent&) { clicked_.Emit(); });
}

void Button::DefaultReaction(const void* eventKey, EventBase&) {
  if (eventKey == EventKeyOf<NavigationSubmitEvent>()) clicked_.Emit();
}

}  // namespace Kelvox::Platform
