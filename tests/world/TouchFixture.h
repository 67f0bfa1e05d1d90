#pragma once
// A small UI document built in code the way a map scene holds one ("skill-quickbar" with three slots,
// "player-health", "controls", "toggle", "online-toggle", "picker" and a few optional windows), the touch controls
// on it with a recording command sink, and touches and the mouse injected between frames of a runtime on a
// manual clock. Texts come from a catalog that marks every translation with « », rank textures from the built-in
// resources (each as wide as its rank).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentFixture.h"
#include "platform/app/Screen.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiDriver.h"
#include "world/MobileControls.h"

namespace Kelvox::World::Testing {

using Platform::Element;
using Platform::Rect;
using Platform::Vec2;
using Command = MobileControls::Command;
using Frame = MobileControls::Frame;

// Every source text the controls show, so the catalog can mark each translation.
inline const std::vector<std::string>& TranslatedTexts() {
  static const std::vector<std::string> texts{
      "Personaj",
      "Competențe",
      "Inventar",
      "Misiuni",
      "Mesaje private",
      "Prieteni",
      "Emoții",
      "Ridică",
      "Chat",
      "Licoare de PV",
      "Licoare de PM",
      "PV",
      "PM",
      "Auto",
      "Setează licorile automate",
      "Breaslă",
      "Mod PvP",
      "Schimbă bonusuri",
      "Cadouri",
      "Magazinele mele",
      "Alchimie",
      "Setări",
      "Revino la start",
      "Schimbă personajul",
      "Restrânge accesul rapid",
      "Comenzi și ferestre",
      "Deplasare",
      "Atac de bază",
      "Magazin de diamante",
      "Hărți",
      "Joystick pentru deplasare · Atinge lumea pentru a selecta · Glisează pentru cameră · Două degete pentru zoom"};
  return texts;
}
inline std::string Marked(std::string_view text) { return "«" + std::string(text) + "»"; }

class TouchFixture : public Network::Testing::ContentFixture {
 protected:
  static constexpr float ScreenHeight = 720;
  // Panel rectangles: the stick is 200 wide (radius 72), centred at (200, 600).
  static constexpr Rect StickRect{100, 500, 200, 200};
  static constexpr Rect AttackRect{1100, 550, 120, 120};
  static constexpr Rect PickerRect{0, 0, 100, 100};
  static constexpr Rect MenuRect{400, 100, 400, 400};
  static constexpr Vec2 StickCentre{200, 600};
  static constexpr float StickRadius = 72;
  static constexpr Vec2 World{600, 300};

  TouchFixture() {
    nlohmann::json entries = nlohmann::json::array();
    for (const std::string& text : TranslatedTexts())
      entries.push_back({{"key", "text." + text}, {"text", Marked(text)}});
    WriteResource("KelvoxLocalization/en/main.json", nlohmann::json{{"entries", entries}}.dump());
  }

  void WriteRankTextures() {
    for (int rank : {1, 30, 55, 90}) {
      WriteResource("MobileHud/Forged/rank_" + std::to_string(rank) + "_generated.texture.json",
                    nlohmann::json{{"width", rank}, {"height", rank}}.dump());
    }
  }

  // Starts the runtime and builds the document without the `omitted` elements, then the controls on it.
  void Build(std::set<std::string> omitted = {}, std::vector<std::string> arguments = {}) {
    auto options = Options();
    options.arguments = std::move(arguments);
    Start(options);
    Frames(1);
    document_ = &Get<Platform::SceneManager>().CreateObject("Document").AddComponent<Platform::UiDocument>();
    Element& panelRoot = document_->Root();
    panelRoot.SetPicking(Platform::PickingMode::Ignore);
    root_ = &panelRoot.Add<Element>("document");
    root_->SetPicking(Platform::PickingMode::Ignore);
    // Stretched over the panel, as a document root is.
    Platform::Style& fill = root_->InlineStyle();
    fill.position = Platform::Position::Absolute;
    fill.left = fill.top = fill.right = fill.bottom = Platform::Length::Px(0);
    const auto wanted = [&](std::string_view name) { return !omitted.contains(std::string(name)); };
    if (wanted("skill-quickbar")) {
      Element& bar = root_->Add<Element>("skill-quickbar");
      for (int slot = 1; slot <= 3; ++slot) {
        bar.Add<Platform::Button>(std::to_string(slot)).SetName("slot-" + std::to_string(slot));
      }
    }
    if (wanted("player-health")) root_->Add<Element>("player-health").Add<Element>("hp-gauge");
    if (wanted("controls")) root_->Add<Platform::Label>("WASD").SetName("controls");
    if (wanted("toggle")) root_->Add<Platform::Button>("Lista hărților").SetName("toggle");
    if (wanted("online-toggle")) root_->Add<Platform::Button>("Joc online").SetName("online-toggle");
    if (wanted("picker")) root_->Add<Element>("picker").SetLayout(PickerRect);
    for (const char* optional : {"online-panel", "inventory-window", "game-chat"}) {
      if (wanted(optional)) root_->Add<Element>(optional);
    }
    controls_ = std::make_unique<MobileControls>(
        *root_, [this](Vec2 screen) { return BlocksWorld(screen); },
        [this](Command command) { commands_.push_back(command); });
    ui_ = std::make_unique<Platform::UiDriver>(*root_);
    if (Element* stick = root_->Find(MobileControls::StickName)) stick->SetLayout(StickRect);
    if (Element* attack = root_->Find(MobileControls::AttackName)) attack->SetLayout(AttackRect);
    if (Element* menu = root_->Find("touch-menu")) menu->SetLayout(MenuRect);
  }
  void BuildInWorld() {
    Build();
    controls_->SetWorld(true);
  }

  // As the map scene's entry answers: any pickable element under the point is UI.
  bool BlocksWorld(Vec2 screen) const { return document_->GetPanel().Pick(controls_->PanelPoint(screen)) != nullptr; }

  Element& Named(std::string_view name) { return ui_->Get(name); }
  template <class T>
  T& Named(std::string_view name) {
    return ui_->Get<T>(name);
  }
  bool Shown(std::string_view name) { return Named(name).Displayed(); }

  static Vec2 ToScreen(Vec2 panel) { return {panel.x, ScreenHeight - panel.y}; }
  Platform::Touchscreen& Touches() { return Get<Platform::InputSystem>().Touches(); }
  Platform::Mouse& TheMouse() { return *Get<Platform::InputSystem>().CurrentMouse(); }
  int32_t Down(Vec2 panel) { return Touches().Begin(ToScreen(panel)); }
  void MoveTouch(int32_t id, Vec2 panel) { Touches().Move(id, ToScreen(panel)); }
  void Up(int32_t id) { Touches().End(id); }
  // One frame, then the controls read it as the input router would.
  Frame Next(double seconds = 1.0 / 60, bool active = true) {
    Frames(1, seconds);
    return controls_->Read(active);
  }

  Platform::UiDocument* document_ = nullptr;
  Element* root_ = nullptr;
  std::unique_ptr<MobileControls> controls_;
  std::unique_ptr<Platform::UiDriver> ui_;
  std::vector<Command> commands_;
};

}  // namespace Kelvox::World::Testing
