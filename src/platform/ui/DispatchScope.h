#pragma once
// Marks the UI as busy (an event dispatch, a UI update, a removal that sends events). Elements removed while any
// scope is open are kept until the outermost scope closes, so the handlers on the stack never see a destroyed
// element. Main thread only, like the whole UI.

#include <memory>
#include <vector>

namespace Kelvox::Platform {

class Element;

class DispatchScope {
 public:
  DispatchScope();
  ~DispatchScope();
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

  // A scratch list for this nesting depth (a dispatch's propagation path), reused across dispatches.
  std::vector<Element*>& Scratch();
  // Destroys `element` when the outermost scope closes (at once when this is it).
  static void Bury(std::unique_ptr<Element> element);
  static bool Busy();
};

}  // namespace Kelvox::Platform
