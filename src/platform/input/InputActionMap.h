#pragma once
// A named set of input actions bound to the input system's devices ("Map preview" with "Move", "Look", …).
// Actions read nothing until the map is enabled.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputAction.h"

namespace Kelvox::Platform {

class InputSystem;

class InputActionMap {
 public:
  // Reads the devices of the current runtime's input system.
  explicit InputActionMap(std::string name);
  InputActionMap(std::string name, InputSystem& input);
  InputActionMap(const InputActionMap&) = delete;
  InputActionMap& operator=(const InputActionMap&) = delete;

  const std::string& Name() const { return name_; }

  InputAction& AddValue(std::string name);
  // Throw Error(Argument) for an unknown path, adding nothing.
  InputAction& AddButton(std::string name, std::string_view path);
  InputAction& AddPassThrough(std::string name, std::string_view path);
  void AddComposite2D(InputAction& action, std::string_view up, std::string_view down, std::string_view left,
                      std::string_view right);
  InputAction* FindAction(std::string_view name);

  void Enable() { enabled_ = true; }
  void Disable() { enabled_ = false; }
  bool Enabled() const { return enabled_; }
  InputSystem& Input() const { return *input_; }

 private:
  InputAction& Add(std::string name, InputActionType type, std::string_view path);

  std::string name_{};
  InputSystem* input_;
  bool enabled_ = false;
  std::vector<std::unique_ptr<InputAction>> actions_{};
};

}  // namespace Kelvox::Platform
