// The map list: the scenes of the build filtered by title or name, showing and hiding it around the online
// shell's state, loading a scene, and the location read-out beside it.

#include <string>

#include "content/GameText.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Vec2Int.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/IgnoreCase.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "world/MapPicker.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::World {

using Network::GameText;
using Platform::Display;
using Platform::Text::ContainsIgnoreCaseOrdinal;

namespace {

Platform::SceneManager& Scenes() { return Platform::Runtime::Current().Get<Platform::SceneManager>(); }

}  // namespace

// A scene "x" is looked up as "map.x"; without a catalog entry the bare scene name is shown.
std::string MapPicker::MapTitle(const std::string& name) {
  return GameText::Get(std::string(MapKeyPrefix) + name, name).value_or(name);
}

std::string MapPicker::CurrentMapName() const {
  const WorldMap* map = map_.Get();
  return map != nullptr ? map->MapName() : std::string();
}

// Rebuilds the list from scratch for each query. The click subscriptions go before the buttons
// they belong to, so none outlives its entry.
void MapPicker::Populate(std::string_view query) {
  Platform::ScrollView* list = list_.Get();
  if (list == nullptr) return;
  entryHooks_.Clear();
  list->Clear();
  const std::string current = CurrentMapName();
  const Platform::SceneManager& scenes = Scenes();
  for (int index = 0; index < scenes.BuildSceneCount(); ++index) {
    const std::string name(Platform::AssetNames::FileStem(scenes.BuildScenePath(index)));
    std::string title = MapTitle(name);
    // Either text may match, so a map is also found by its scene name when its title is
    // translated.
    if (!ContainsIgnoreCaseOrdinal(title, query) && !ContainsIgnoreCaseOrdinal(name, query)) continue;
    auto& entry = list->Add<Platform::Button>(std::move(title));
    entry.AddClass(EntryClass);
    // The current map stays in the list but cannot be chosen again.
    entry.SetEnabled(name != current);
    // The handler keeps the build index, not the position in the filtered list: when only scenes 2
    // and 5 match, the second button loads 5.
    entryHooks_ += entry.OnClick([this, index] { Load(index); });
  }
}

// Refuses every change while a scene loads, and refuses to open while the online panel is open or
// a session is busy. Closing is refused only during loading.
void MapPicker::Show(bool show) {
  if (loading_) return;
  if (show && (onlineOpen_ || onlineBusy_)) return;
  visible_ = show;
  // Closing the list must not release the walker while the online panel is still open.
  SetWalkerPaused(show || onlineOpen_);
  if (Platform::Element* picker = picker_.Get()) picker->InlineStyle().display = show ? Display::Flex : Display::None;
  if (Platform::TextField* filter = filter_.Get()) {
    if (show) {
      filter->Focus();
    } else {
      // Without this a hidden filter could keep the keyboard focus, and TextInputFocused would go
      // on reporting true.
      filter->Blur();
    }
  }
}

// The flag is set first: from then on further clicks return at once, and Show leaves the list as
// it is.
void MapPicker::Load(int index) {
  if (loading_) return;
  loading_ = true;
  if (Platform::ScrollView* list = list_.Get()) list->SetEnabled(false);
  if (Platform::Label* location = location_.Get()) location->SetText(GameText::T(LoadingText));
  Scenes().LoadSceneAsync(index);
}

void MapPicker::SetOnlineState(bool open, bool busy) {
  onlineOpen_ = open;
  onlineBusy_ = busy;
  // Both flags are stored before this call because Show reads onlineOpen_ to decide the walker's
  // pause.
  if ((open || busy) && visible_) Show(false);
  if (Platform::Button* toggle = toggle_.Get()) toggle->SetEnabled(!open && !busy);
  // Repeated here because Show does not run when the list was already closed. A busy session alone
  // does not pause: open false and busy true disables the toggle but lets the walker move.
  SetWalkerPaused(visible_ || onlineOpen_);
}

void MapPicker::ShowLocation() {
  Platform::Label* location = location_.Get();
  const WorldMap* map = map_.Get();
  const WorldWalker* walker = walker_.Get();
  if (location == nullptr || map == nullptr || walker == nullptr) return;
  const Platform::Vec2Int server = map->ToServer(walker->Object().Position());
  location->SetText(GameText::F(LocationFormat, MapTitle(map->MapName()), server.x, server.y));
}

}  // namespace Kelvox::World
