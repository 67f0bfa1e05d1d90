#pragma once
// Drives a UI tree the way a player would, by element name: clicks and presses at an element's centre when it
// is laid out (else aimed straight at it), typing into fields, keys, sliders and dropdowns. A hidden or
// disabled element takes nothing. Tests and the headless client use it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vec2.h"
#include "platform/input/Key.h"
#include "platform/ui/Element.h"

namespace Kelvox::Platform {

class Panel;

class UiDriver {
 public:
  explicit UiDriver(Element& root) : root_(&root) {}

  // Error(Argument) naming the element when nothing under the root has that name (or that type).
  Element& Get(std::string_view name);
  template <class T>
  T& Get(std::string_view name) {
    auto* typed = dynamic_cast<T*>(&Get(name));
    if (typed == nullptr) WrongType(name);
    return *typed;
  }
  // Where the driver aims at the element, in panel units.
  Vec2 Centre(std::string_view name);

  void Click(std::string_view name);
  // The same for an element in hand, such as an entry a list made without a name.
  void Click(Element& element);
  // Pointer 0 is the mouse; any other id is a touch.
  void Press(std::string_view name, int pointerId, int button = 0);
  void MoveTo(int pointerId, Vec2 panelPoint);
  void Release(int pointerId, Vec2 panelPoint);
  // Focuses the field and types the text into it.
  void Type(std::string_view name, std::string_view text);
  void PressKey(Key key);
  void Slide(std::string_view name, float value);
  void Choose(std::string_view name, int index);

 private:
  struct Pointer {
    int id = 0;
    int button = 0;
    Vec2 position{};
  };

  Panel& RequirePanel();
  bool Reachable(const Element& element) const;
  static bool LaidOut(const Element& element);
  void Send(PointerEventType type, int pointerId, int button, Vec2 position, Element* aimed);
  Pointer& Track(int pointerId);
  [[noreturn]] void WrongType(std::string_view name);

  Element* root_;
  std::vector<Pointer> pointers_{};
};

}  // namespace Kelvox::Platform
