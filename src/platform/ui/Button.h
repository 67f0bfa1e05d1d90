#pragma once
// A clickable label: a click on it (or on one of its children) or a submit while it has the focus runs the
// click handlers, unless it is disabled.

#include <functional>
#include <string>

#include "platform/core/Signal.h"
#include "platform/ui/Label.h"

namespace Kelvox::Platform {

class Button : public Label {
 public:
  Button();
  explicit Button(std::string text);

  [[nodiscard]] Subscription OnClick(std::function<void()> handler) { return clicked_.Connect(std::move(handler)); }

 protected:
  void DefaultReaction(const void* eventKey, EventBase& event) override;

 private:
  Signal<> clicked_;
  Subscription clickHook_;
};

}  // namespace Kelvox::Platform
