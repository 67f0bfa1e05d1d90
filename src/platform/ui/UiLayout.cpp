/*
 * Turns a JSON description into plain Node values, and later turns those into live elements.
 * Reading goes down through ReadNodes and ReadNode, which call each other and pass along the path
 * of the current member, so an error can say where it is. Building repeats the same walk over the
 * finished nodes and does no checking of its own. Members with unknown names are ignored.
 */
#include "platform/ui/UiLayout.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/core/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"

namespace Kelvox::Platform {

namespace {

using nlohmann::json;

// Nesting deeper than this is not a layout anyone wrote by hand; it would only exhaust the stack.
constexpr int kDeepestNesting = 64;

struct KindName {
  std::string_view name;
  UiLayout::Kind kind;
};
// Maps the "type" text to a kind. A new kind needs an entry here and a case in Make.
constexpr std::array kKinds{
    KindName{"element", UiLayout::Kind::Element},        KindName{"label", UiLayout::Kind::Label},
    KindName{"button", UiLayout::Kind::Button},          KindName{"text-field", UiLayout::Kind::TextField},
    KindName{"scroll-view", UiLayout::Kind::ScrollView}, KindName{"toggle", UiLayout::Kind::Toggle},
};

// The path reads like elements[0].children[2].width, which locates the member in the document.
// Since this never returns, callers can end on it without a return value.
[[noreturn]] void Wrong(std::string_view path, std::string_view expected) {
  throw Error(ErrorKind::Json, fmt::format("UI layout member {} must be {}", path, expected));
}

// An explicit null counts as absent. The result points into `node`, so it is valid only while the
// document is.
const json* Member(const json& node, std::string_view key) {
  const auto it = node.find(key);
  return it == node.end() || it->is_null() ? nullptr : &*it;
}

// Absent and empty text look the same to the caller, so "type": "" also gives a plain element.
std::string Text(const json& node, std::string_view key, const std::string& path) {
  const json* member = Member(node, key);
  if (member == nullptr) return {};
  if (!member->is_string()) Wrong(path + "." + std::string(key), "a string");
  return member->get<std::string>();
}

// One of `names` (absent: the first); the index of the one given.
template <size_t N>
size_t Choice(const json& node, std::string_view key, const std::array<std::string_view, N>& names,
              const std::string& path) {
  const std::string given = Text(node, key, path);
  // Empty counts as absent too, so the first name in the list is the default and its position
  // matters to the callers, which compare the result with 0.
  if (given.empty()) return 0;
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == given) return i;
  }
  Wrong(path + "." + std::string(key), fmt::format("one of \"{}\"", fmt::join(names, "\", \"")));
}

std::optional<Length> LengthOf(const json& node, std::string_view key, const std::string& path) {
  const json* member = Member(node, key);
  if (member == nullptr) return std::nullopt;
  if (member->is_number()) {
    const double value = member->get<double>();
    if (std::isfinite(value)) return Length::Px(static_cast<float>(value));
  } else if (member->is_string()) {
    const std::string& text = member->get_ref<const std::string&>();
    float percent = 0;
    if (text.size() > 1 && text.back() == '%') {
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size() - 1, percent);
      // The number must fill everything before the percent sign, so "50 %" and "5x%" are refused.
      // The finite check is needed because from_chars also accepts "inf" and "nan".
      if (error == std::errc{} && end == text.data() + text.size() - 1 && std::isfinite(percent)) {
        return Length::Percent(percent);
      }
    }
  }
  Wrong(path + "." + std::string(key), "a number or a percentage such as \"50%\"");
}

std::vector<std::string> Classes(const json& node, const std::string& path) {
  std::vector<std::string> classes;
  const json* member = Member(node, "classes");
  if (member == nullptr) return classes;
  if (!member->is_array()) Wrong(path + ".classes", "an array of strings");
  for (const json& name : *member) {
    // One bad entry rejects the whole layout. Repeated names are kept in the order given.
    if (!name.is_string() || name.get_ref<const std::string&>().empty()) Wrong(path + ".classes", "an array of names");
    classes.push_back(name.get<std::string>());
  }
  return classes;
}

std::vector<UiLayout::Node> ReadNodes(const json* list, const std::string& path, int depth);

UiLayout::Node ReadNode(const json& node, const std::string& path, int depth) {
  if (!node.is_object()) Wrong(path, "an object");
  UiLayout::Node read;
  const std::string type = Text(node, "type", path);
  if (!type.empty()) {
    const auto* kind = std::ranges::find(kKinds, std::string_view(type), &KindName::name);
    if (kind == kKinds.end()) Wrong(path + ".type", "a known element type");
    read.kind = kind->kind;
  }
  read.name = Text(node, "name", path);
  read.text = Text(node, "text", path);
  read.tooltip = Text(node, "tooltip", path);
  read.classes = Classes(node, path);
  read.picking = Choice(node, "picking", std::array<std::string_view, 2>{"position", "ignore"}, path) == 0
                     ? PickingMode::Position
                     : PickingMode::Ignore;
  if (const json* enabled = Member(node, "enabled")) {
    if (!enabled->is_boolean()) Wrong(path + ".enabled", "true or false");
    read.enabled = enabled->get<bool>();
  }
  // Choice returns 0 for an absent member as well as for "flex", so presence is tested first to
  // leave the style's own default alone. The position member below works the same way.
  if (Member(node, "display") != nullptr) {
    read.style.display = Choice(node, "display", std::array<std::string_view, 2>{"flex", "none"}, path) == 0
                             ? Display::Flex
                             : Display::None;
  }
  if (Member(node, "position") != nullptr) {
    read.style.position =
        Choice(node, "position", std::array<std::string_view, 2>{"relative", "absolute"}, path) == 0
            ? Position::Relative
            : Position::Absolute;
  }
  read.style.left = LengthOf(node, "left", path);
  read.style.top = LengthOf(node, "top", path);
  read.style.right = LengthOf(node, "right", path);
  read.style.bottom = LengthOf(node, "bottom", path);
  read.style.width = LengthOf(node, "width", path);
  read.style.height = LengthOf(node, "height", path);
  // `depth` belongs to the list holding this node, so its children form a list one level deeper.
  read.children = ReadNodes(Member(node, "children"), path + ".children", depth + 1);
  return read;
}

std::vector<UiLayout::Node> ReadNodes(const json* list, const std::string& path, int depth) {
  std::vector<UiLayout::Node> nodes;
  if (list == nullptr) return nodes;
  if (!list->is_array()) Wrong(path, "an array of elements");
  // The top list has depth 0, so a list at depth 64 is still read and one at 65 is refused before
  // its entries are visited. A node without children has already returned above and cannot trip
  // this.
  if (depth > kDeepestNesting) Wrong(path, fmt::format("nested at most {} deep", kDeepestNesting));
  for (size_t i = 0; i < list->size(); ++i) nodes.push_back(ReadNode((*list)[i], fmt::format("{}[{}]", path, i), depth));
  return nodes;
}

// Text given for a scroll view or a plain element has no use here and is dropped.
std::unique_ptr<Element> Make(const UiLayout::Node& node) {
  switch (node.kind) {
    case UiLayout::Kind::Label:
      return std::make_unique<Label>(node.text);
    case UiLayout::Kind::Button:
      return std::make_unique<Button>(node.text);
    case UiLayout::Kind::TextField:
      return std::make_unique<TextField>(node.text);
    case UiLayout::Kind::ScrollView:
      return std::make_unique<ScrollView>();
    case UiLayout::Kind::Toggle:
      return std::make_unique<Toggle>(node.text);
    case UiLayout::Kind::Element:
      break;
  }
  return std::make_unique<Element>();
}

void BuildNode(const UiLayout::Node& node, Element& parent) {
  std::unique_ptr<Element> made = Make(node);
  made->SetName(node.name);
  made->SetTooltip(node.tooltip);
  for (const std::string& name : node.classes) made->AddClass(name);
  made->SetPicking(node.picking);
  made->SetEnabled(node.enabled);
  made->InlineStyle() = node.style;
  // Insert takes ownership and leaves `made` empty, so the children are attached through the
  // returned reference. The element is fully configured before it joins the tree. The recursion is
  // bounded by the nesting limit applied while reading.
  Element& element = parent.Insert(std::move(made));
  for (const UiLayout::Node& child : node.children) BuildNode(child, element);
}

}  // namespace

UiLayout UiLayout::FromJson(const json& document) {
  if (!document.is_object()) Wrong("(document)", "an object");
  // A document without "elements" is an empty layout, not an error.
  return UiLayout(ReadNodes(Member(document, "elements"), "elements", 0));
}

UiLayout UiLayout::Parse(std::string_view text) {
  // With exceptions turned off the parser reports bad text, including empty text, as a discarded
  // value, which is converted to the platform's own error.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) throw Error(ErrorKind::Json, "The UI layout is not valid JSON");
  return FromJson(document);
}

void UiLayout::Build(Element& parent) const {
  // The nodes are only read, so one layout can be built many times, each time adding fresh
  // elements with the same names.
  for (const Node& node : elements_) BuildNode(node, parent);
}

}  // namespace Kelvox::Platform
