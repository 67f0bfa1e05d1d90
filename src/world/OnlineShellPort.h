#pragma once
// The online shell as the scene entry sees it. The world library never names the shell: the shell library
// registers a factory, and the scene entry asks it for the component it adds to its own object. With no factory
// registered (the offline mode, a build without the shell) the scene stays a free-walking preview.

#include <functional>

#include "platform/core/Subscription.h"
#include "world/MobileControls.h"

namespace Kelvox::Platform {
class Element;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class MapPicker;
class WorldMap;
class WorldWalker;

class OnlineShellPort {
 public:
  virtual ~OnlineShellPort() = default;

  // Called once, right after the factory added the shell: the UI root, the scene's map and walker (either may
  // be null in a scene that lacks them) and the scene entry that added it.
  virtual void Initialize(Platform::Element& root, WorldMap* map, WorldWalker* walker, MapPicker& picker) = 0;
  // True when the element belongs to one of the shell's windows, so world taps and clicks there are ignored.
  virtual bool Contains(const Platform::Element& element) const = 0;
  // Every touch command but the reset, which the scene entry handles itself.
  virtual void InvokeTouchCommand(MobileControls::Command command) = 0;

  // Adds the shell's component to `host` and returns it (owned by the object), or null when it cannot.
  using Factory = std::function<OnlineShellPort*(Platform::SceneObject& host)>;
  // Installs the factory until the handle is reset or destroyed; a later registration replaces an earlier one
  // while it lives.
  [[nodiscard]] static Platform::Subscription RegisterFactory(Factory factory);
  // The shell for `host` from the registered factory, or null when none is registered.
  static OnlineShellPort* Create(Platform::SceneObject& host);

 protected:
  OnlineShellPort() = default;
  OnlineShellPort(const OnlineShellPort&) = default;
  OnlineShellPort& operator=(const OnlineShellPort&) = default;
};

}  // namespace Kelvox::World
