#pragma once
// A single-line text input. Its limit counts UTF-16 units (an emoji is two) and cuts typed and set text alike,
// never inside a character. Value changes raise ChangeEvent<std::string>; the without-notify setter and an
// unchanged value raise nothing. In password mode every value it lets go of (replaced, or its last one when it
// dies) is wiped, and so are the event's copies once the handlers ran.

#include <string>
#include <string_view>

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

enum class TouchKeyboard { Default, Ascii, NumberPad, Email, Url, Search };

class TextField : public Element {
 public:
  TextField();
  explicit TextField(std::string labelText);
  ~TextField() override;
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;

  const std::string& LabelText() const { return labelText_; }
  void SetLabelText(std::string text) { labelText_ = std::move(text); }
  const std::string& Value() const { return value_; }
  void SetValue(std::string_view value);
  void SetValueWithoutNotify(std::string_view value);
  // -1: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int units);
  const std::string& Placeholder() const { return placeholder_; }
  void SetPlaceholder(std::string text) { placeholder_ = std::move(text); }
  TouchKeyboard Keyboard() const { return keyboard_; }
  void SetKeyboard(TouchKeyboard keyboard) { keyboard_ = keyboard; }
  bool IsPassword() const { return password_; }
  char32_t MaskCharacter() const { return mask_; }
  void SetPassword(bool on, char32_t mask = U'*') {
    password_ = on;
    mask_ = mask;
  }
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // What the field shows: the mask repeated per character for a password.
  std::string DisplayedText() const;

 protected:
  void DefaultReaction(const void* eventKey, EventBase& event) override;

 private:
  std::string Cut(std::string_view value) const;
  void WipeIfSecret(std::string& text) const;

  std::string labelText_{};
  std::string value_{};
  std::string placeholder_{};
  int maxLength_ = -1;
  TouchKeyboard keyboard_ = TouchKeyboard::Default;
  bool password_ = false;
  bool readOnly_ = false;
  char32_t mask_ = U'*';
};

}  // namespace Kelvox::Platform
