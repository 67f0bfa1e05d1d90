#pragma once
// A check box with a caption: a click or a submit flips it, raising ChangeEvent<bool>.

#include <string>

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

class Toggle : public Element {
 public:
  Toggle();
  explicit Toggle(std::string text);

  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  bool Value() const { return value_; }
  void SetValue(bool value);
  void SetValueWithoutNotify(bool value) { value_ = value; }

 protected:
  void DefaultReaction(const void* eventKey, EventBase& event) override;

 private:
  std::string text_{};
  bool value_ = false;
  Subscription clickHook_;
};

}  // namespace Kelvox::Platform
