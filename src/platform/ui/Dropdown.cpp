/*
 * Keeps a chosen text and its index in step over a list of choices. The setters for index and
 * value turn their input into a checked index, throwing before anything has changed, and hand it
 * to Apply, which stores both and raises the event. SetChoices bypasses Apply.
 */
#include "platform/ui/Dropdown.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

Dropdown::Dropdown() { SetFocusable(true); }

Dropdown::Dropdown(std::string labelText) : label_(std::move(labelText)) { SetFocusable(true); }

// Among equal texts the first one wins, so a later duplicate can be chosen by index only.
int Dropdown::IndexOf(std::string_view value) const {
  const auto found = std::find(choices_.begin(), choices_.end(), value);
  return found == choices_.end() ? -1 : static_cast<int>(found - choices_.begin());
}

int Dropdown::Checked(int index) const {
  if (index < -1 || index >= static_cast<int>(choices_.size())) {
    throw Error(ErrorKind::Argument,
                fmt::format("Choice {} is outside the {} choices of \"{}\"", index, choices_.size(), Name()));
  }
  return index;
}

void Dropdown::SetChoices(std::vector<std::string> choices) {
  choices_ = std::move(choices);
  // The value decides, not the old index: a chosen text that moves from place 0 to place 2 stays
  // chosen, with index 2.
  index_ = value_.empty() ? -1 : IndexOf(value_);
  if (index_ < 0) value_.clear();
}

void Dropdown::SetIndex(int index) { Apply(Checked(index), true); }

void Dropdown::SetIndexWithoutNotify(int index) { Apply(Checked(index), false); }

void Dropdown::SetValue(std::string_view value) {
  const int index = value.empty() ? -1 : IndexOf(value);
  if (index < 0 && !value.empty()) {
    throw Error(ErrorKind::Argument, fmt::format("\"{}\" is not a choice of \"{}\"", value, Name()));
  }
  Apply(index, true);
}

void Dropdown::SetValueWithoutNotify(std::string_view value) {
  const int index = value.empty() ? -1 : IndexOf(value);
  if (index < 0 && !value.empty()) {
    throw Error(ErrorKind::Argument, fmt::format("\"{}\" is not a choice of \"{}\"", value, Name()));
  }
  Apply(index, false);
}

void Dropdown::Apply(int index, bool notify) {
  std::string next = index < 0 ? std::string() : choices_[static_cast<size_t>(index)];
  index_ = index;
  // Texts are compared, so moving between two equal choices updates the index without an event.
  if (next == value_) return;
  ChangeEvent<std::string> change;
  change.previousValue = std::exchange(value_, std::move(next));
  change.newValue = value_;
  if (notify) Send(change);
}

}  // namespace Kelvox::Platform
