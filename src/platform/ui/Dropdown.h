#pragma once
// A choice among texts. Value is the chosen text ("" and index -1 for none); a change raises
// ChangeEvent<std::string>. SetChoices keeps a value that is still a choice and otherwise clears it, silently.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

class Dropdown : public Element {
 public:
  Dropdown();
  explicit Dropdown(std::string labelText);

  const std::string& LabelText() const { return label_; }
  void SetLabelText(std::string label) { label_ = std::move(label); }
  const std::vector<std::string>& Choices() const { return choices_; }
  void SetChoices(std::vector<std::string> choices);
  int Index() const { return index_; }
  // -1 clears; another index outside the choices is Error(Argument).
  void SetIndex(int index);
  void SetIndexWithoutNotify(int index);
  const std::string& Value() const { return value_; }
  // Error(Argument) for a text that is not a choice ("" clears).
  void SetValue(std::string_view value);
  void SetValueWithoutNotify(std::string_view value);

 private:
  int IndexOf(std::string_view value) const;
  int Checked(int index) const;
  void Apply(int index, bool notify);

  std::string label_{};
  std::vector<std::string> choices_{};
  int index_ = -1;
  std::string value_{};
};

}  // namespace Kelvox::Platform
