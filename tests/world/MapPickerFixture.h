#pragma once
// Map scenes as the build list holds them: a builder makes the UI object (document and scene entry), the world
// map and a player object with the walker (and, when asked, the warrior), from a small description. Three scenes
// are in the build list; titles and a few texts come from real catalogs. A fake online shell, registered through
// the real factory seam, records what the scene entry hands it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/ContentFixture.h"
#include "content/GameText.h"
#include "platform/app/Application.h"
#include "platform/app/Screen.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiInputModule.h"
#include "world/MapPicker.h"
#include "world/MobileControls.h"
#include "world/OnlineShellPort.h"
#include "world/WarriorPlayer.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::World::Testing {

using Platform::Element;
using Platform::Rect;
using Platform::Vec2;
using Command = MobileControls::Command;

// The online shell as the shell library will plug in: a component of the scene entry's object with one window.
class FakeShell : public Platform::Component, public OnlineShellPort {
 public:
  static constexpr Rect WindowRect{500, 200, 200, 200};

  void Initialize(Element& root, WorldMap* map, WorldWalker* walker, MapPicker& picker) override {
    ++initialized;
    givenRoot = &root;
    givenMap = map;
    givenWalker = walker;
    givenPicker = &picker;
    Element& window = root.Add<Element>("online-window");
    window.SetLayout(WindowRect);
    window.Add<Element>("online-window-body").SetLayout({10, 10, 50, 50});
    window_ = &window;
  }
  bool Contains(const Element& element) const override {
    const Element* window = window_.Get();
    return window != nullptr && window->Contains(&element);
  }
  void InvokeTouchCommand(Command command) override { commands.push_back(command); }

  int initialized = 0;
  Element* givenRoot = nullptr;
  WorldMap* givenMap = nullptr;
  WorldWalker* givenWalker = nullptr;
  MapPicker* givenPicker = nullptr;
  std::vector<Command> commands;

 private:
  Platform::Ref<Element> window_;
};

// What each scene of the build list holds.
struct SceneSpec {
  bool warrior = true;
  // Document elements left out.
  std::set<std::string> omitted{};
  // The scene brings its own UI event dispatcher.
  bool eventSystem = false;
};

class MapPickerFixture : public Network::Testing::ContentFixture {
 protected:
  using json = nlohmann::json;

  static constexpr std::string_view SceneA = "kelvox_map_test_a";
  static constexpr std::string_view SceneB = "kelvox_map_test_b";
  static constexpr std::string_view SceneC = "kelvox_map_test_c";
  static constexpr std::string_view TitleB = "Pădurea Șoimilor";
  static constexpr std::string_view TitleC = "Ținutul Înalt";
  static constexpr Platform::Vec2Int Origin{1000, 2000};
  static constexpr Platform::Vec3 Spawn{3, 0, 4};

  // Panel rectangles (the default panel is the 1280 × 720 screen).
  static constexpr Rect ToggleRect{1100, 10, 120, 40};
  static constexpr Rect PickerRect{20, 60, 400, 500};
  static constexpr Rect FilterRect{10, 10, 380, 30};
  static constexpr Rect ListRect{10, 50, 380, 400};
  static constexpr Vec2 OpenWorld{900, 600};

  MapPickerFixture() {
    WriteCatalog("en", {{"map.kelvox_map_test_b", std::string(TitleB)},
                        {"map.kelvox_map_test_c", std::string(TitleC)},
                        {"text.Hărți", "Maps"},
                        {"text.Caută", "Search"},
                        {"text.Alege o hartă", "Pick a map"},
                        {"text.Se încarcă harta...", "Loading the map..."},
                        {"text." + std::string(MapPicker::DesktopHint), "desktop hint"}});
    WriteCatalog("es", {{"text." + std::string(MapPicker::DesktopHint), "pista de escritorio"}});
  }
  ~MapPickerFixture() override { runtime_.reset(); }

  void WriteCatalog(const std::string& code, const std::vector<std::pair<std::string, std::string>>& texts) {
    json entries = json::array();
    for (const auto& [key, text] : texts) entries.push_back({{"key", key}, {"text", text}});
    WriteResource("KelvoxLocalization/" + code + "/main.json", json{{"entries", entries}}.dump());
  }

  // Starts a runtime with the three scenes; scene 0 (the first) is built by the first frame. `language` false
  // leaves the language unchosen: a first run.
  void Launch(SceneSpec spec = {}, std::vector<std::string> arguments = {}, bool language = true) {
    runtime_.reset();
    spec_ = std::move(spec);
    auto options = Options();
    options.arguments = std::move(arguments);
    Start(options);
    if (language) Get<Platform::Preferences>().SetString(Network::GameText::PreferenceKey(), "en");
    auto& scenes = Get<Platform::SceneManager>();
    scenes.RegisterBuilder("picker-map", [this](Platform::Scene& scene, const json& data) { Build(scene, data); });
    for (std::string_view name : {SceneA, SceneB, SceneC}) {
      scenes.AddBuildScene("Scenes/" + std::string(name) + ".scene", "picker-map", {{"map", name}});
    }
    Frames(1);
  }

  void Build(Platform::Scene& scene, const json& data) {
    const std::string mapName = data.at("map").get<std::string>();
    if (spec_.eventSystem) scene.CreateObject("Events").AddComponent<Platform::UiEventSystem>();

    Platform::SceneObject& mapObject = scene.CreateObject("Map");
    map_ = &mapObject.AddComponent<WorldMap>();
    map_->Configure(mapName, Origin, 16, {}, {});

    Platform::SceneObject& player = scene.CreateObject("Player");
    walker_ = &player.AddComponent<WorldWalker>();
    if (spec_.warrior) player.AddComponent<WarriorPlayer>();

    Platform::SceneObject& ui = scene.CreateObject("UI");
    document_ = &ui.AddComponent<Platform::UiDocument>();
    BuildDocument(document_->Root());
    picker_ = &ui.AddComponent<MapPicker>();
    picker_->Configure(map_, walker_);
    walker_->Configure(nullptr, map_, Spawn);
    walker_->ConfigureWarriorInput(picker_);
  }

  void BuildDocument(Element& root) {
    const auto wanted = [&](std::string_view name) { return !spec_.omitted.contains(std::string(name)); };
    if (wanted("toggle")) {
      auto& toggle = root.Add<Platform::Button>("Hărți");
      toggle.SetName("toggle");
      toggle.SetLayout(ToggleRect);
      toggle.Add<Element>("toggle-icon").SetLayout({0, 0, 20, 20});
    }
    Element* picker = &root;
    if (wanted("picker")) {
      picker = &root.Add<Element>("picker");
      picker->SetLayout(PickerRect);
      picker->SetTooltip("Alege o hartă");
    }
    if (wanted("filter")) {
      auto& filter = picker->Add<Platform::TextField>("Caută");
      filter.SetName("filter");
      filter.SetLayout(FilterRect);
    }
    if (wanted("list")) {
      auto& list = picker->Add<Platform::ScrollView>();
      list.SetName("list");
      list.SetLayout(ListRect);
    }
    if (wanted("location")) picker->Add<Platform::Label>().SetName("location");
    if (wanted("controls")) root.Add<Platform::Label>("WASD").SetName("controls");
    root.Add<Platform::Button>("Joc online").SetName("online-toggle");
    root.Add<Element>("skill-quickbar");
    root.Add<Element>("player-health");
  }

  // Registers the fake shell's factory for the rest of the test.
  void RegisterShell() {
    shellFactory_ = OnlineShellPort::RegisterFactory([this](Platform::SceneObject& host) -> OnlineShellPort* {
      shell_ = &host.AddComponent<FakeShell>();
      return shell_;
    });
  }

  Platform::UiDriver Ui() { return Platform::UiDriver(document_->Root()); }
  template <class T = Element>
  T* Find(std::string_view name) {
    return document_->Root().Find<T>(name);
  }
  std::vector<Platform::Button*> Entries() {
    auto* list = Find<Platform::ScrollView>("list");
    return list != nullptr ? list->Content().Query<Platform::Button>() : std::vector<Platform::Button*>{};
  }
  std::vector<std::string> EntryTitles() {
    std::vector<std::string> titles;
    for (Platform::Button* entry : Entries()) titles.push_back(entry->Text());
    return titles;
  }
  // A press and release aimed at the element, as a player's tap on it.
  void ClickEntry(Element& element) {
    Platform::PointerEvent event;
    event.position = element.WorldBound().Center();
    document_->GetPanel().SendPointer(Platform::PointerEventType::Down, event, &element);
    document_->GetPanel().SendPointer(Platform::PointerEventType::Up, event, &element);
  }
  // Moves the player off the spawn and answers whether `reset` brought it back.
  template <class F>
  bool ResetsThePreview(F&& reset) {
    walker_->Object().SetPosition({7, 0, 9});
    reset();
    return walker_->Object().Position() == Spawn;
  }
  Platform::Keyboard& Keys() { return *Get<Platform::InputSystem>().CurrentKeyboard(); }
  // F6 down and up, seen by the next frame.
  void PressF6() {
    Keys().Press(Platform::Key::F6);
    Frames(1);
    Keys().Release(Platform::Key::F6);
  }
  bool PickerShown() { return Find("picker")->Displayed(); }
  // The panel point as a screen point (origin bottom left), as the walker passes it.
  bool Blocks(Vec2 panel) const {
    return picker_->BlocksPointer(panel.x, static_cast<float>(Platform::Screen::kDefaultHeight) - panel.y);
  }
  size_t Warnings(std::string_view fragment) const {
    const auto lines = log_.Lines();
    return static_cast<size_t>(std::ranges::count_if(lines, [&](const Platform::LogLine& line) {
      return line.level == Platform::LogLevel::Warning && line.text.find(fragment) != std::string::npos;
    }));
  }

  SceneSpec spec_{};
  Platform::Subscription shellFactory_;
  FakeShell* shell_ = nullptr;
  WorldMap* map_ = nullptr;
  WorldWalker* walker_ = nullptr;
  Platform::UiDocument* document_ = nullptr;
  MapPicker* picker_ = nullptr;
};

}  // namespace Kelvox::World::Testing
