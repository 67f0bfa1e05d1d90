/*
 * Creates the actions of a map, owns them and finds them by name. Actions point back to their map
 * for the enabled state and the input system, so the map must outlive any use of them. They are
 * held by unique_ptr, which keeps the references returned here valid when the vector grows.
 */
#include "platform/input/InputActionMap.h"

#include <algorithm>

#include "platform/input/InputSystem.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Platform {

InputActionMap::InputActionMap(std::string name)
    : InputActionMap(std::move(name), Runtime::Current().Get<InputSystem>()) {}

InputActionMap::InputActionMap(std::string name, InputSystem& input) : name_(std::move(name)), input_(&input) {}

// The action starts with no binding and reads as zero until the caller adds some through the
// returned reference.
InputAction& InputActionMap::AddValue(std::string name) { auto action = std::make_unique<InputAction>(*this, std::move(name), InputActionType::Value);
  actions_.push_back(std::move(action));
  return *actions_.back();
}

InputAction& InputActionMap::AddButton(std::string name, std::string_view path) {
  return Add(std::move(name), InputActionType::Button, path);
}

InputAction& InputActionMap::AddPassThrough(std::string name, std::string_view path) {
  return Add(std::move(name), InputActionType::PassThrough, path);
}

// The path is bound before the action is stored; if it is unknown, the exception frees the new
// action and the map stays as it was.
InputAction& InputActionMap::Add(std::string name, InputActionType type, std::string_view path) {
  auto action = std::make_unique<InputAction>(*this, std::move(name), type);
  action->AddBinding(path);
  actions_.push_back(std::move(action));
  return *actions_.back();
}

void InputActionMap::AddComposite2D(InputAction& action, std::string_view up, std::string_view down,
                                    std::string_view left, std::string_view right) {
  action.AddComposite2D(up, down, left, right);
}

// The match is exact, including case. Names are not checked for duplicates when added, so the
// earliest action with the name is returned.
InputAction* InputActionMap::FindAction(std::string_view name) {
  const auto found =
      std::find_if(actions_.begin(), actions_.end(), [name](const auto& action) { return action->Name() == name; });
  return found == actions_.end() ? nullptr : found->get();
}

}  // namespace Kelvox::Platform
