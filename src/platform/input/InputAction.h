#pragma once
// One named action of an InputActionMap: bound to device controls by path, read as a button, a float or a 2D
// vector. Reads are zero and not pressed while its map is disabled.

#include <array>
#include <string>
#include <vector>

#include "platform/core/Vec2.h"
#include "platform/input/InputControl.h"

namespace Kelvox::Platform {

class InputActionMap;
class InputSystem;

enum class InputActionType { Value, Button, PassThrough };

class InputAction {
 public:
  InputAction(InputActionMap& map, std::string name, InputActionType type);

  const std::string& Name() const { return name_; }
  InputActionType Type() const { return type_; }

  // Throws Error(Argument) for an unknown path; nothing is added then.
  void AddBinding(std::string_view path);
  // Four button paths read as a digital 2D vector, normalized, so a diagonal has length 1.
  void AddComposite2D(std::string_view up, std::string_view down, std::string_view left, std::string_view right);

  // Float for button and axis controls, Vec2 for vector controls and composites; the other type is
  // Error(InvalidOperation). With several bindings the most actuated one wins.
  template <class T>
  T ReadValue() const;
  bool IsPressed() const;
  bool WasPressedThisFrame() const;
  bool WasReleasedThisFrame() const;

 private:
  struct Composite {
    std::array<InputControl, 4> parts;  // up, down, left, right
    Vec2 Read(InputSystem& input) const;
  };
  InputSystem* Input() const;
  float MaxActuation(InputSystem& input) const;

  InputActionMap* map_;
  std::string name_{};
  InputActionType type_;
  std::vector<InputControl> bindings_{};
  std::vector<Composite> composites_{};
};

template <>
float InputAction::ReadValue<float>() const;
template <>
Vec2 InputAction::ReadValue<Vec2>() const;

}  // namespace Kelvox::Platform
