#pragma once
// The start-up point of every map scene, on the object that carries the scene's UI document: it chooses the
// touch or desktop layout, scales the UI and sets frame rate and rotation on phones, asks for the language on a
// first run, translates the document, builds the touch controls and adds the online shell when the scene holds a
// playable character. It owns the small map list from which any scene of the build loads, the location read-out,
// and the test that tells the walker whether a screen point lies over UI. Main thread only.
//
// Sources: start-up, the UI, the pointer and text-focus tests and the commands in MapPicker.cpp; the map list,
// loading, the online state and the location read-out in MapPicker.List.cpp.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "world/MobileControls.h"

namespace Kelvox::Platform {
class Button;
class Element;
class Label;
class ScrollView;
class TextField;
class UiDocument;
struct PanelSettings;
struct RefreshRate;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class OnlineShellPort;
class WorldMap;
class WorldWalker;

class MapPicker : public Platform::Component {
 public:
  // The exact argument that turns the touch layout on outside Android.
  static constexpr std::string_view TouchArgument = "-kelvo-touch";
  // The object made for the UI event dispatcher in touch mode when the scene has none.
  static constexpr std::string_view UiEventsObjectName = "Mobile UI events";
  // Document elements; a document without one of them skips what uses it, with one warning each.
  static constexpr std::string_view PickerName = "picker";
  static constexpr std::string_view FilterName = "filter";
  static constexpr std::string_view ListName = "list";
  static constexpr std::string_view LocationName = "location";
  static constexpr std::string_view ToggleName = "toggle";
  static constexpr std::string_view HintName = "controls";
  static constexpr std::string_view EntryClass = "map-entry";
  // Catalog keys of map titles: this prefix and the scene name.
  static constexpr std::string_view MapKeyPrefix = "map.";

  static constexpr std::string_view DesktopHint =
      "WASD · Shift alergare · Clic stânga deplasare · Clic dreapta cameră · Rotiță zoom · Space atac · R resetare";
  static constexpr std::string_view LoadingText = "Se încarcă harta...";
  static constexpr std::string_view LocationFormat = "{0}\n{1}, {2} (cm pe server)";

  // Phones never run below this frame rate.
  static constexpr int MinimumFrameRate = 60;
  static constexpr float ReferenceWidth = 1280;
  static constexpr float ReferenceHeight = 720;

  MapPicker();
  ~MapPicker() override;

  // The scene's map and walker; the scene builder sets them before the first frame. Either may be null.
  void Configure(WorldMap* world, WorldWalker* player);

  // The touch controls; null in desktop mode, so a non-null value is the sign that touch mode is on.
  MobileControls* TouchControls() const { return touchControls_.get(); }
  // The online shell tells whether its panel is open and whether a session exists.
  void SetOnlineState(bool open, bool busy);
  // Whether the screen point (pixels, origin bottom left) lies over UI that takes it, so world taps and clicks
  // there are ignored.
  bool BlocksPointer(float screenX, float screenY) const;
  // True while the keyboard focus is a text field or lies inside one.
  bool TextInputFocused() const;
  // The touch controls' command sink: the reset goes to the walker, the rest to the online shell (or nowhere).
  void InvokeTouchCommand(MobileControls::Command command);

  // Read-outs for the scene and its tests.
  bool ListVisible() const { return visible_; }
  bool Loading() const { return loading_; }
  bool UiInitialized() const { return initialized_; }
  Platform::Element* LanguageScreen() const { return languageScreen_.Get(); }
  OnlineShellPort* Online() const;
  const std::shared_ptr<Platform::PanelSettings>& MobilePanelSettings() const { return mobilePanelSettings_; }

 protected:
  void Start() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  // Start steps.
  static bool ChooseTouchLayout();
  void ScalePanel(Platform::UiDocument& document);
  void EnsureUiEvents();
  static void ApplyPhoneDisplay();
  // The target frame rate for a display refresh rate: its value in single precision, rounded half to even,
  // never below the minimum (the minimum for a ratio that is infinite, undefined or beyond any frame rate).
  static int TargetFrameRateFor(const Platform::RefreshRate& rate);

  void InitializeUi(Platform::Element& root, bool mobile);
  static void TranslateDocument(Platform::Element& root);
  void LookUpElements(Platform::Element& root);
  void AddOnlineShell(Platform::Element& root);
  // Map list.
  void Populate(std::string_view query);
  void Show(bool show);
  void Load(int index);
  void ShowLocation();
  void SetWalkerPaused(bool paused);

  bool HasWarriorPlayer() const;
  static std::string MapTitle(const std::string& name);
  std::string CurrentMapName() const;

  Platform::Ref<WorldMap> map_{};
  Platform::Ref<WorldWalker> walker_{};
  Platform::Ref<Platform::Element> documentRoot_{};
  Platform::Ref<Platform::Element> languageScreen_{};
  Platform::Ref<Platform::Element> picker_{};
  Platform::Ref<Platform::ScrollView> list_{};
  Platform::Ref<Platform::Label> location_{};
  Platform::Ref<Platform::TextField> filter_{};
  Platform::Ref<Platform::Button> toggle_{};
  Platform::Ref<Platform::Label> hint_{};
  bool visible_ = false;
  bool loading_ = false;
  bool onlineOpen_ = false;
  bool onlineBusy_ = false;
  bool initialized_ = false;
  // The shell is a component of this object; the Ref tells when it is gone.
  OnlineShellPort* online_ = nullptr;
  Platform::Ref<Platform::Component> onlineComponent_{};
  std::shared_ptr<Platform::PanelSettings> mobilePanelSettings_{};
  std::unique_ptr<MobileControls> touchControls_{};
  Platform::Subscriptions hooks_;
  // The map entries' click handlers, dropped with the entries on every Populate.
  Platform::Subscriptions entryHooks_;
};

}  // namespace Kelvox::World
