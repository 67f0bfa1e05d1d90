/*
 * Brings up the UI of a map scene and then directs input between that UI, the walker and the
 * online shell. Start chooses the layout and either waits for a language choice or goes straight
 * to InitializeUi, which translates the document, finds its elements, hooks the handlers and may
 * add the shell. Configure has to run before Start, since the walker decides whether the scene is
 * playable. Until initialized_ is set, Update does nothing. Scene objects and elements are held as
 * Refs and tested at each use, because they can disappear first.
 */
#include "world/MapPicker.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>

#include "content/FirstLanguageScreen.h"
#include "content/GameText.h"
#include "platform/app/Application.h"
#include "platform/app/Screen.h"
#include "platform/core/Log.h"
#include "platform/core/RoundHalfEven.h"
#include "platform/core/Vec2.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PanelSettings.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiInputModule.h"
#include "world/OnlineShellPort.h"
#include "world/OriginalUiAudio.h"
#include "world/WarriorPlayer.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::World {

using Network::GameText;
using Platform::Element;
using Platform::PanelSettings;
using Platform::Runtime;

namespace {

Platform::Application& App() { return Runtime::Current().Get<Platform::Application>(); }

// Both platforms the client is built for carry the online shell: Android, and the desktop build, which stands
// for the Windows one. A new platform kind has to decide here.
bool PlatformHasOnlineShell(Platform::PlatformKind platform) {
  // There is no default case, so a compiler that warns about unhandled enumerators will point here
  // when a platform is added.
  switch (platform) {
    case Platform::PlatformKind::Android:
    case Platform::PlatformKind::Desktop:
      return true;
  }
  return false;
}

}  // namespace

MapPicker::MapPicker() = default;
MapPicker::~MapPicker() = default;

void MapPicker::Configure(WorldMap* world, WorldWalker* player) {
  map_ = world;
  walker_ = player;
}

// A rate of 59.94 rounds to 60 and yields the minimum, 119.88 yields 120, and 144.5 yields 144
// because halves go to the even neighbour.
int MapPicker::TargetFrameRateFor(const Platform::RefreshRate& rate) {
  const auto hertz = static_cast<float>(rate.Value());
  if (!std::isfinite(hertz)) return MinimumFrameRate;
  const float rounded = Platform::RoundHalfEven(hertz);
  // Beyond the int range the rate means nothing; the floor holds, as for an undefined ratio.
  if (!(rounded > static_cast<float>(MinimumFrameRate)) ||
      rounded >= static_cast<float>(std::numeric_limits<int>::max())) {
    return MinimumFrameRate;
  }
  // As a float the int maximum becomes 2147483648, one more than int can hold. The test above
  // therefore has to refuse equality too, or this cast would be undefined.
  return static_cast<int>(rounded);
}

// online_ is not cleared when the shell is destroyed, so it must be read through here, where the
// component's Ref guards against a dangling pointer.
OnlineShellPort* MapPicker::Online() const { return onlineComponent_ ? online_ : nullptr; }

void MapPicker::Start() {
  auto* document = Object().GetComponent<Platform::UiDocument>();
  if (document == nullptr) {
    // Returning here leaves initialized_ false, so the later updates stay idle.
    Platform::Log::Warning("The map scene entry found no UI document on its object; the scene has no UI");
    return;
  }
  const bool mobile = ChooseTouchLayout();
  if (mobile) {
    ScalePanel(*document);
    EnsureUiEvents();
  }
  // Depends on the platform and not on the layout: the touch argument on a desktop scales the UI
  // but leaves frame rate and rotation alone.
  if (App().Platform() == Platform::PlatformKind::Android) ApplyPhoneDisplay();

  Element& root = document->Root();
  documentRoot_ = &root;
  root.SetPicking(Platform::PickingMode::Ignore);

  // Only a playable scene asks for the language; a preview without a warrior starts at once.
  if (!GameText::HasSelection() && HasWarriorPlayer()) {
    // The pause lasts until the choice is made; the Show(false) that ends InitializeUi lifts it.
    SetWalkerPaused(true);
    // The choice may arrive after the scene is gone, so the callback holds Refs and tests both
    // instead of capturing this.
    Platform::Ref<MapPicker> self(this);
    Platform::Ref<Element> rootRef(&root);
    languageScreen_ = &Network::FirstLanguageScreen::Show(root, [self, rootRef, mobile] {
      MapPicker* picker = self.Get();
      Element* documentRoot = rootRef.Get();
      if (picker == nullptr) return;
      // While this Ref is set, BlocksPointer claims the whole screen, so it is dropped before the
      // normal UI takes over.
      picker->languageScreen_.Reset();
      if (documentRoot != nullptr) picker->InitializeUi(*documentRoot, mobile);
    });
    return;
  }
  InitializeUi(root, mobile);
}

bool MapPicker::ChooseTouchLayout() {
  const Platform::Application& app = App();
  if (app.Platform() == Platform::PlatformKind::Android) return true;
  for (const std::string& argument : app.CommandLineArgs()) {
    if (argument == TouchArgument) return true;
  }
  return false;
}

void MapPicker::ScalePanel(Platform::UiDocument& document) {
  // A private copy: other documents may share the scene's settings.
  auto settings = document.Settings() ? std::make_shared<PanelSettings>(*document.Settings())
                                      : std::make_shared<PanelSettings>();
  settings->scaleMode = PanelSettings::ScaleMode::ScaleWithScreenSize;
  settings->referenceResolution = {ReferenceWidth, ReferenceHeight};
  settings->screenMatchMode = PanelSettings::ScreenMatchMode::MatchWidthOrHeight;
  settings->match = 1;
  document.SetSettings(settings);
  mobilePanelSettings_ = std::move(settings);
}

void MapPicker::EnsureUiEvents() {
  // The search goes through the scene manager, not just this object, so an existing dispatcher is
  // reused and no second one competes for the same input.
  if (Object().Manager().FindFirst<Platform::UiEventSystem>() != nullptr) return;
  Platform::SceneObject& events = Object().OwnerScene().CreateObject(std::string(UiEventsObjectName), &Object());
  events.AddComponent<Platform::UiEventSystem>();
  events.AddComponent<Platform::UiInputModule>();
}

void MapPicker::ApplyPhoneDisplay() {
  Platform::Screen& screen = Runtime::Current().Get<Platform::Screen>();
  App().SetTargetFrameRate(TargetFrameRateFor(screen.CurrentRefreshRate()));
  screen.SetAllowedRotations(
      {.portrait = false, .portraitUpsideDown = false, .landscapeLeft = true, .landscapeRight = true});
  // With only the two landscape directions allowed above, automatic rotation can flip the picture
  // but not turn it to portrait.
  screen.SetScreenOrientation(Platform::Orientation::AutoRotation);
}

// Runs once; a second call returns at the guard. Translation comes first so that it sees only the
// document's own texts: the hint, the touch controls and the shell come later and would otherwise
// pass through the catalog twice.
void MapPicker::InitializeUi(Element& root, bool mobile) {
  if (initialized_) return;
  TranslateDocument(root);
  if (Object().GetComponent<OriginalUiAudio>() == nullptr) Object().AddComponent<OriginalUiAudio>();
  LookUpElements(root);
  const bool playable = HasWarriorPlayer();
  if (playable) {
    if (Platform::Label* hint = hint_.Get()) hint->SetText(GameText::T(DesktopHint));
  }
  if (Platform::Button* toggle = toggle_.Get()) hooks_ += toggle->OnClick([this] { Show(!visible_); });
  if (mobile) {
    touchControls_ = std::make_unique<MobileControls>(
        root, [this](Platform::Vec2 screen) { return BlocksPointer(screen.x, screen.y); },
        [this](MobileControls::Command command) { InvokeTouchCommand(command); });
  }
  // The shell needs both a warrior and a supported platform. It is added after the element lookup
  // and the touch controls, so both exist when its Initialize runs.
  if (playable && PlatformHasOnlineShell(App().Platform())) AddOnlineShell(root);
  if (Platform::TextField* filter = filter_.Get()) {
    hooks_ += filter->On<Platform::ChangeEvent<std::string>>([this](Platform::ChangeEvent<std::string>& change) {
      // Change events raised by another element but delivered to this handler are ignored.
      if (change.target == filter_.Get()) Populate(change.newValue);
    });
  }
  initialized_ = true;
  Populate("");
  // Sets the starting state through the normal path: list hidden, filter blurred, walker released.
  Show(false);
}

// The text written in the document is itself the lookup key, so a second pass would look up words
// already translated. Empty texts are left alone.
void MapPicker::TranslateDocument(Element& root) {
  for (Platform::Label* label : root.Query<Platform::Label>()) {
    if (!label->Text().empty()) label->SetText(GameText::T(label->Text()));
  }
  for (Platform::TextField* field : root.Query<Platform::TextField>()) {
    if (!field->LabelText().empty()) field->SetLabelText(GameText::T(field->LabelText()));
  }
  for (Element* element : root.Query<Element>()) {
    if (!element->Tooltip().empty()) element->SetTooltip(GameText::T(element->Tooltip()));
  }
}

void MapPicker::LookUpElements(Element& root) {
  // The unnamed pointer parameter is never read; a typed null passed there lets the compiler
  // deduce T. A missing element gives a warning and a null Ref, which the users of that element
  // test for.
  const auto required = [&root]<class T>(std::string_view name, std::string_view kind, T*) -> T* {
    T* found = root.Find<T>(name);
    if (found == nullptr) {
      Platform::Log::Warning(
          fmt::format("The map scene's UI document has no {} \"{}\"; what uses it is left out", kind, name));
    }
    return found;
  };
  picker_ = required(PickerName, "element", static_cast<Element*>(nullptr));
  filter_ = required(FilterName, "text field", static_cast<Platform::TextField*>(nullptr));
  list_ = required(ListName, "scroll view", static_cast<Platform::ScrollView*>(nullptr));
  location_ = required(LocationName, "label", static_cast<Platform::Label*>(nullptr));
  toggle_ = required(ToggleName, "button", static_cast<Platform::Button*>(nullptr));
  hint_ = required(HintName, "label", static_cast<Platform::Label*>(nullptr));
}

void MapPicker::AddOnlineShell(Element& root) {
  OnlineShellPort* shell = OnlineShellPort::Create(Object());
  if (shell == nullptr) {
    Platform::Log::Warning("No online shell is registered; the map scene is a free-walking preview");
    return;
  }
  // Only a component's lifetime can be followed across frames.
  auto* component = dynamic_cast<Platform::Component*>(shell);
  if (component == nullptr) {
    Platform::Log::Warning("The online shell factory made no component; the map scene is a free-walking preview");
    return;
  }
  // Both members are set before Initialize, which receives this picker, so Online already answers
  // if the shell calls back during it.
  online_ = shell;
  onlineComponent_ = component;
  shell->Initialize(root, map_.Get(), walker_.Get(), *this);
}

// Finds the topmost element under the point and asks each owner in turn whether it holds it:
// toggle, list window, shell, touch controls. Anything else lets the tap through to the world.
bool MapPicker::BlocksPointer(float screenX, float screenY) const {
  if (languageScreen_) return true;
  const Element* root = documentRoot_.Get();
  Platform::Panel* panel = root != nullptr ? root->GetPanel() : nullptr;
  if (panel == nullptr) return false;
  const auto height = static_cast<float>(Runtime::Current().Get<Platform::Screen>().Height());
  // Screen points count up from the bottom while the panel counts down from the top: on a screen
  // 1080 high, y 100 becomes 980.
  const Element* picked = panel->Pick(panel->ScreenToPanel({screenX, height - screenY}));
  if (picked == nullptr) return false;
  if (const Element* toggle = toggle_.Get(); toggle != nullptr && toggle->Contains(picked)) return true;
  // A pick on the window's own frame is not claimed, only what it holds.
  if (const Element* picker = picker_.Get(); picker != nullptr && picker != picked && picker->Contains(picked)) {
    return true;
  }
  if (const OnlineShellPort* online = Online(); online != nullptr && online->Contains(*picked)) return true;
  return touchControls_ != nullptr && touchControls_->Contains(picked);
}

// Climbs from the focused element to the root, because the focus can sit on an inner part of a
// text field.
bool MapPicker::TextInputFocused() const {
  const Element* root = documentRoot_.Get();
  const Platform::Panel* panel = root != nullptr ? root->GetPanel() : nullptr;
  for (const Element* element = panel != nullptr ? panel->Focused() : nullptr; element != nullptr;
       element = element->Parent()) {
    if (dynamic_cast<const Platform::TextField*>(element) != nullptr) return true;
  }
  return false;
}

void MapPicker::InvokeTouchCommand(MobileControls::Command command) {
  if (command == MobileControls::Command::Reset) {
    // Handled without the shell, so resetting also works in a preview scene.
    if (WorldWalker* walker = walker_.Get()) walker->ResetPreview();
    return;
  }
  if (OnlineShellPort* online = Online()) online->InvokeTouchCommand(command);
}

void MapPicker::Update() {
  if (!initialized_) return;
  if (touchControls_) touchControls_->Layout();
  const Platform::Keyboard* keyboard = Runtime::Current().Get<Platform::InputSystem>().CurrentKeyboard();
  // The key takes the same path as the toggle button, so Show's refusals apply to it too. There
  // may be no keyboard at all.
  if (keyboard != nullptr && keyboard->WasPressedThisFrame(Platform::Key::F6)) Show(!visible_);
  // Skipped while loading, since the read-out would overwrite the loading text in the same label.
  if (visible_ && !loading_) ShowLocation();
}

void MapPicker::OnApplicationFocus(bool focused) {
  // A finger lifted while the application has no focus may go unreported, so held controls are let
  // go now.
  if (!focused && touchControls_) touchControls_->Reset();
}

void MapPicker::OnApplicationPause(bool paused) {
  if (!touchControls_) return;
  if (paused) touchControls_->Reset();
  // Done on pausing and on resuming alike, whereas the controls themselves are reset only on
  // pausing.
  touchControls_->ResetFrameRate();
}

// The handlers capture this as a plain pointer, so they are unsubscribed before anything they use
// is torn down.
void MapPicker::OnDestroy() {
  entryHooks_.Clear();
  hooks_.Clear();
  if (touchControls_) touchControls_->Dispose();
  mobilePanelSettings_.reset();
}

// A scene counts as playable when the walker's object carries a WarriorPlayer, which the scene
// builder adds only if the profile and its model load.
bool MapPicker::HasWarriorPlayer() const {
  const WorldWalker* walker = walker_.Get();
  return walker != nullptr && walker->Object().GetComponent<WarriorPlayer>() != nullptr;
}

void MapPicker::SetWalkerPaused(bool paused) {
  if (WorldWalker* walker = walker_.Get()) walker->SetPaused(paused);
}

}  // namespace Kelvox::World
