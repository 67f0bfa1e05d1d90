#include "world/MapPicker.h"

#include <cmath>
#include <limits>

#include "platform/app/Screen.h"
#include "platform/core/RoundHalfEven.h"
#include "platform/ui/PanelSettings.h"
#include "world/OnlineShellPort.h"
#include "world/WorldMap.h"

namespace Kelvox::World {

MapPicker::MapPicker() = default;
MapPicker::~MapPicker() = default;

void MapPicker::Configure(WorldMap* world, WorldWalker* player) {
  map_ = world;
  (void)player;
}

void MapPicker::SetOnlineState(bool open, bool busy) {
  onlineOpen_ = open;
  onlineBusy_ = busy;
}

bool MapPicker::BlocksPointer(float /*screenX*/, float /*screenY*/) const { return languageScreen_.Get() != nullptr; }

bool MapPicker::TextInputFocused() const { return false; }

void MapPicker::InvokeTouchCommand(MobileControls::Command command) {
  if (OnlineShellPort* online = Online()) online->InvokeTouchCommand(command);
}

int MapPicker::TargetFrameRateFor(const Platform::RefreshRate& rate) {
  const auto hertz = static_cast<float>(rate.Value());
  if (!std::isfinite(hertz)) return MinimumFrameRate;
  const float rounded = Platform::RoundHalfEven(hertz);
  if (!(rounded > MinimumFrameRate) || rounded >= static_cast<float>(std::numeric_limits<int>::max())) {
    return MinimumFrameRate;
  }
  return static_cast<int>(rounded);
}

OnlineShellPort* MapPicker::Online() const { return onlineComponent_ ? online_ : nullptr; }

void MapPicker::Start() {}
void MapPicker::Update() {}
void MapPicker::OnApplicationFocus(bool /*focused*/) {}
void MapPicker::OnApplicationPause(bool /*paused*/) {}
void MapPicker::OnDestroy() {}

}  // namespace Kelvox::World
