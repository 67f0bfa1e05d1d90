#pragma once
// A UI tree written as JSON, the way a scene's document is kept in content:
//   {"elements": [node, …]} with node = {"type": "element" | "label" | "button" | "text-field" | "scroll-view" |
//   "toggle", "name", "text" (a label's or button's text, a text field's label, a toggle's caption), "tooltip",
//   "classes": [names], "picking": "position" | "ignore", "enabled", "display": "flex" | "none",
//   "position": "relative" | "absolute", "left", "top", "right", "bottom", "width", "height" (panel units as a
//   number, or "N%" of the parent), "children": [nodes]}.
// Every member is optional except a known "type" (absent: "element"). The whole text is read before anything is
// built, so a layout that does not hold this shape adds nothing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Element.h"
#include "platform/ui/Style.h"

namespace Kelvox::Platform {

class UiLayout {
 public:
  enum class Kind { Element, Label, Button, TextField, ScrollView, Toggle };
  struct Node {
    Kind kind = Kind::Element;
    std::string name{};
    std::string text{};
    std::string tooltip{};
    std::vector<std::string> classes{};
    PickingMode picking = PickingMode::Position;
    bool enabled = true;
    Style style{};
    std::vector<Node> children{};
  };

  // Error(Json) naming the member that does not fit.
  static UiLayout FromJson(const nlohmann::json& document);
  // FromJson of the text; Error(Json) for text that is not JSON.
  static UiLayout Parse(std::string_view text);

  // Appends the layout's elements to `parent`, in order.
  void Build(Element& parent) const;
  const std::vector<Node>& Elements() const { return elements_; }

 private:
  explicit UiLayout(std::vector<Node> elements) : elements_(std::move(elements)) {}

  std::vector<Node> elements_;
};

}  // namespace Kelvox::Platform
