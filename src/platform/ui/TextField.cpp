/*
 * Typed, erased and set text all end up cut to the length limit before being stored. Input events
 * enter through DefaultReaction, which builds the complete new text and hands it to SetValue.
 * SetValue stores the text first and sends the change afterwards, so a handler that reads the
 * field already sees the new value.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/core/SecretBytes.h"
#include "platform/text/Utf16.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Platform {

namespace {

// Start of the last character, so a backspace removes a whole one.
size_t LastCharacterStart(std::string_view text) {
  // Walks forward and keeps the latest start: "aé" is three bytes with starts 0 and 1, so 1 is
  // returned. Empty text gives 0.
  size_t offset = 0;
  size_t last = 0;
  while (offset < text.size()) {
    last = offset;
    offset += Text::NextCodePoint(text, offset).length;
  }
  return last;
}

std::string SingleLine(std::string_view text) {
  std::string line(text);
  std::erase_if(line, [](char c) { return c == '\n' || c == '\r'; });
  return line;
}

void Wipe(std::string& text) {
  // Overwritten before clear(), which resets the length but need not erase the bytes in the
  // buffer.
  SecureWipe(std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()));
  text.clear();
}

}  // namespace

TextField::TextField() { SetFocusable(true); }

TextField::~TextField() { WipeIfSecret(value_); }

void TextField::WipeIfSecret(std::string& text) const {
  if (password_) Wipe(text);
}

TextField::TextField(std::string labelText) : labelText_(std::move(labelText)) { SetFocusable(true); }

std::string TextField::Cut(std::string_view value) const {
  if (maxLength_ < 0) return std::string(value);
  return Text::TruncateUtf16(value, static_cast<size_t>(maxLength_));
}

void TextField::SetValueWithoutNotify(std::string_view value) {
  std::string next = Cut(value);
  std::swap(next, value_);
  // After the swap `next` holds the old value.
  WipeIfSecret(next);
}

void TextField::SetValue(std::string_view value) {
  // Cut copies first, so `value` may view value_ itself, as it does for a backspace and in
  // SetMaxLength.
  std::string next = Cut(value);
  if (next == value_) {
    WipeIfSecret(next);
    return;
  }
  ChangeEvent<std::string> change;
  change.previousValue = std::exchange(value_, std::move(next));
  change.newValue = value_;
  Send(change);
  // A password's copies in the event die here; the handlers had their look.
  WipeIfSecret(change.previousValue);
  WipeIfSecret(change.newValue);
}

void TextField::SetMaxLength(int units) {
  // Any negative count becomes -1. Setting the value again trims text that is now too long, and
  // raises the change event if it did.
  maxLength_ = std::max(-1, units);
  SetValue(value_);
}

std::string TextField::DisplayedText() const {
  if (!password_) return value_;
  std::string masked;
  for (size_t offset = 0; offset < value_.size(); offset += Text::NextCodePoint(value_, offset).length) {
    Text::AppendUtf8(mask_, masked);
  }
  return masked;
}

void TextField::DefaultReaction(const void* eventKey, EventBase& event) {
  if (readOnly_) return;
  if (eventKey == EventKeyOf<TextInputEvent>()) {
    // Typed text past the limit is refused from the first character that does not fit.
    std::string typed = value_ + SingleLine(static_cast<TextInputEvent&>(event).text);
    SetValue(typed);
    WipeIfSecret(typed);
    return;
  }
  if (eventKey == EventKeyOf<KeyDownEvent>() && static_cast<KeyDownEvent&>(event).key == Key::Backspace &&
      !value_.empty()) {
    SetValue(std::string_view(value_).substr(0, LastCharacterStart(value_)));
  }
}

}  // namespace Kelvox::Platform
