// The touch front door: a full-screen login built in code on the scene's panel element, fitted every frame to
// the safe area and the on-screen keyboard.

#include <fmt/format.h>

#include <algorithm>

#include "content/GameText.h"
#include "content/PatchContent.h"
#include "online/shell/FrontElements.h"
#include "online/shell/OnlinePanel.h"
#include "platform/app/Application.h"
#include "platform/app/PlatformKind.h"
#include "platform/app/Screen.h"
#include "platform/core/Log.h"
#include "platform/input/Key.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"

#ifndef KELVOX_REGISTRATION_PAGE
#error "KELVOX_REGISTRATION_PAGE is the deployment's account registration page; the build defines it."
#endif

namespace Kelvox::Network {

namespace {

using Platform::Element;
using Platform::Runtime;
using namespace FrontElements;

// FitFrontDoor switches both classes on the safe-area element: this one while its width is below
// CompactWidth, the next while a keyboard height above 0 is in effect.
constexpr std::string_view CompactClass = "front-compact";
constexpr std::string_view KeyboardClass = "front-keyboard-open";

}  // namespace

const std::string OnlinePanel::RegistrationPage = KELVOX_REGISTRATION_PAGE;

// The click hook goes into rosterHooks_, not the hooks_ used by the rest of the door, so it lives
// only as long as that collection keeps it. An empty action adds a button without a hook.
Platform::Button& OnlinePanel::FrontButton(Element& parent, std::string_view text, std::string_view name,
                                           std::function<void()> action, bool primary) {
  auto& button = parent.Add<Platform::Button>(GameText::T(text));
  button.SetName(std::string(name));
  button.SetRichText(false);
  button.AddClass(primary ? "front-primary" : "front-button");
  if (action) rosterHooks_ += button.OnClick(std::move(action));
  return button;
}

Element& OnlinePanel::FrontIcon(Element& parent, std::string_view sprite, std::string_view style) {
  Element& icon = Plain(parent, style, "");
  Textured(icon, std::string(FrontArt) + std::string(sprite));
  return icon;
}

// Builds the door once: frontSafe_ is set on the first run and makes later calls return. Existing
// elements are moved into the new layout rather than recreated, so references to them held
// elsewhere stay valid.
void OnlinePanel::BuildMobileFrontDoor() {
  if (!panel_ || frontSafe_) return;
  Element& root = *document_;
  // The door hangs directly under the document root, so the insets set by FitFrontDoor are not
  // offset by some other container.
  if (panel_->Parent() != &root) root.Adopt(*panel_);
  panel_->AddClass("front-door");
  // The panel's own children go, but the bound elements live on: the fields first (they may sit in the
  // credentials), then their containers, are kept out of the way until the door takes them back.
  for (Element* kept : {static_cast<Element*>(login_.Get()), static_cast<Element*>(password_.Get()),
                        static_cast<Element*>(connect_.Get()), static_cast<Element*>(status_.Get()),
                        credentials_.Get(), roster_.Get()}) {
    // Elements without a parent are left alone, as Clear cannot reach them, and the root can never
    // be adopted into itself.
    if (kept != nullptr && kept->Parent() != nullptr && kept != &root) root.Adopt(*kept);
  }
  // Must follow the rescue above; any bound element still inside the panel would be removed with
  // the other children.
  panel_->Clear();

  Element& safe = Plain(*panel_, "", "front-safe");
  frontSafe_ = &safe;
  Element& login = Plain(safe, "", "front-login");
  frontLogin_ = &login;
  BuildFrontBrand(login);

  Element& auth = Plain(login, "", "front-auth");
  Element& tabs = Plain(auth, "", "front-tabs");
  // A plain caption styled to look like a tab; it has no click hook, as the login form is the only
  // page.
  Platform::Label& tab = Caption(tabs, GameText::T("CONECTARE"), "front-subtitle");
  Platform::Style& tabStyle = tab.InlineStyle();
  tabStyle.flexGrow = 1;
  tabStyle.minHeight = Platform::Length::Px(48);
  tabStyle.margin.top = Platform::Length::Px(0);
  tabStyle.textAlign = Platform::TextPlacement::Centre;
  auto& scroll = auth.Add<Platform::ScrollView>();
  scroll.SetName("front-auth-scroll");
  scroll.AddClass("front-form");
  scroll.SetHorizontalScroller(Platform::ScrollerShown::Never);
  frontScroll_ = &scroll;
  BuildFrontCredentials(scroll);

  BuildFrontServers(safe);
  BuildFrontFooter(safe);
  // The roster shares the safe area with the login, so FitFrontDoor's insets apply to it too. It
  // starts hidden through its inline style.
  if (roster_) {
    safe.Adopt(*roster_);
    roster_->AddClass("front-roster");
    roster_->InlineStyle().display = Platform::Display::None;
  }
}

void OnlinePanel::BuildFrontBrand(Element& login) {
  Element& brand = Plain(login, "", "front-brand");
  Element& logo = Plain(brand, "front-logo", "brand");
  Textured(logo, std::string(FrontArt) + "brand");
  Caption(brand, GameText::T(BrandSubtitle), "front-subtitle");
}

// Fills the scrolling form from top to bottom: the two fields, the remember toggle, the buttons
// and note, then the status line.
void OnlinePanel::BuildFrontCredentials(Platform::ScrollView& form) {
  if (credentials_) {
    // Cleared before reuse so old rows do not stay above the new ones. The fields and the connect
    // button were moved out by BuildMobileFrontDoor beforehand.
    credentials_->Clear();
    form.Adopt(*credentials_);
  }
  Element& fields = credentials_ ? *credentials_ : Plain(form, "", std::string(CredentialsName));
  // Both fields are needed; with either one missing the door gets no rows, no remember toggle and
  // none of the hooks below.
  if (login_ && password_) {
    for (Platform::TextField* field : {login_.Get(), password_.Get()}) {
      field->SetLabelText("");
      field->SetKeyboard(Platform::TouchKeyboard::Ascii);
    }
    password_->SetPassword(true, U'*');
    login_->SetMaxLength(LoginLimit);
    login_->SetValueWithoutNotify(StoredLogin());
    FieldRow(fields, GameText::T("Utilizator"), *login_, std::string(FrontArt) + "icon_user_generated", true);
    FieldRow(fields, GameText::T("Parolă"), *password_, std::string(FrontArt) + "icon_key_generated", true);

    auto& remember = fields.Add<Platform::Toggle>(GameText::T("Ține-mă minte"));
    remember.SetName("front-remember");
    // A name restored from storage means the player chose to be remembered before, so the toggle
    // starts ticked exactly when the field is not empty.
    remember.SetValueWithoutNotify(!login_->Value().empty());
    rememberLogin_ = &remember;
    // Runs before the change hooks are added: the password hook below clears autofilledPassword_,
    // so a fill that raised a change event would lose its mark at once.
    RestoreRememberedPassword();
    // Only unticking acts at once, by forgetting what was stored; ticking does nothing here. The
    // target test ignores change events that come from another element.
    hooks_ += remember.On<Platform::ChangeEvent<bool>>([this](Platform::ChangeEvent<bool>& change) {
      if (change.target != rememberLogin_.Get() || change.newValue) return;
      ForgetRememberedLogin();
    });
    // A filled-in password belongs to the remembered account, so editing the name empties it. A
    // password the player typed is kept.
    hooks_ += login_->On<Platform::ChangeEvent<std::string>>([this](Platform::ChangeEvent<std::string>&) {
      if (autofilledPassword_ && password_) password_->SetValue("");
    });
    // From the first edit on, the password counts as the player's own and later name edits leave
    // it alone.
    hooks_ += password_->On<Platform::ChangeEvent<std::string>>(
        [this](Platform::ChangeEvent<std::string>&) { autofilledPassword_ = false; });
    hooks_ += password_->On<Platform::KeyDownEvent>([this](Platform::KeyDownEvent& key) {
      if (key.key == Platform::Key::Enter || key.key == Platform::Key::NumpadEnter) Connect();
    });
  }

  Element& actions = Plain(fields, "", "front-actions");
  // The bound connect button is moved and restyled, not created. No click hook is added here, and
  // without the button the form still offers Enter in the password field.
  if (connect_) {
    actions.Adopt(*connect_);
    connect_->SetText(GameText::T("CONECTARE"));
    connect_->AddClass("front-primary");
  }
  auto& registration = actions.Add<Platform::Button>(GameText::T("CREEAZĂ CONT"));
  registration.SetName("front-open-register");
  registration.AddClass("front-button");
  hooks_ += registration.OnClick([this] { OpenRegistration(); });
  Caption(fields, GameText::T("Înregistrarea deschide o pagină externă."), "front-status")
      .SetName("front-register-note");

  if (status_) {
    status_->AddClass("front-status");
    status_->SetRichText(false);
    // Placed in the form after the credentials container, so messages appear below the buttons and
    // scroll with them.
    form.Adopt(*status_);
  }
}

void OnlinePanel::BuildFrontServers(Element& safe) {
  Element& servers = Plain(safe, "", "front-servers");
  frontServers_ = &servers;
  Element& heading = Plain(servers, "", "front-server-heading");
  Caption(heading, GameText::T("Alege serverul"), "front-server-title");
  auto& close = heading.Add<Platform::Button>("×");
  close.SetName("front-server-close");
  close.AddClass("front-button");
  // Closing only hides the server panel; the footer's settings button sets the display back to
  // Flex. The reference is tested because the click may come after the element is gone.
  hooks_ += close.OnClick([this] {
    if (frontServers_) frontServers_->InlineStyle().display = Platform::Display::None;
  });
  Element& channel = Plain(servers, "", "front-server-channel");
  Caption(channel, "TAMSKO", "front-realm");
  FrontIcon(channel, "divider_generated", "front-icon");
  Caption(channel, GameText::T(ChannelText), "front-channel-name");
  // The local server note appears only while patch content is disabled.
  if (!PatchContent::Enabled()) Caption(channel, GameText::T("Server local"), "front-channel-note");
}

void OnlinePanel::BuildFrontFooter(Element& safe) {
  Element& footer = Plain(safe, "", "front-footer");
  auto& settings = footer.Add<Platform::Button>(GameText::T("Setări"));
  settings.SetName("front-settings");
  settings.AddClass("front-button");
  // Opens the server panel built by BuildFrontServers, which must exist by the time of the click,
  // not when this hook is added.
  hooks_ += settings.OnClick([this] {
    if (frontServers_) frontServers_->InlineStyle().display = Platform::Display::Flex;
  });
  Caption(footer, GameText::T("TAMSKO  /  CANALUL 1"), "front-footer-mark");
  auto& quit = footer.Add<Platform::Button>(GameText::T("Ieșire"));
  quit.SetName(std::string(CloseName));
  quit.AddClass("front-button");
  hooks_ += quit.OnClick([] { Runtime::Current().Get<Platform::Application>().Quit(); });
}

void OnlinePanel::OpenRegistration() {
  // Only a fixed https address is ever handed to the browser, with nothing of the player's appended.
  if (!RegistrationPage.starts_with("https://")) {
    Platform::Log::Warning("The account registration page is not an https address; it is not opened.");
    return;
  }
  Runtime::Current().Get<Platform::Application>().OpenUrl(RegistrationPage);
}

// Cheap enough for every frame: it leaves early unless the door is open and attached, and changes
// styles only when a measured value differs from the last fit.
void OnlinePanel::FitFrontDoor() {
  if (!frontSafe_ || !panel_ || !IsOpen()) return;
  Platform::Panel* panel = panel_->GetPanel();
  if (panel == nullptr) return;
  const auto& runtime = Runtime::Current();
  const auto& screen = runtime.Get<Platform::Screen>();
  const float height = static_cast<float>(screen.Height());
  float keyboard = 0;
  if (runtime.Get<Platform::Application>().Platform() == Platform::PlatformKind::Android && screen.KeyboardVisible()) {
    // Only Android reports a height here. The cap at KeyboardShare of the screen keeps part of the
    // door visible even if the reported area is too tall.
    keyboard = std::clamp(screen.KeyboardArea().height, 0.0f, KeyboardShare * height);
  }
  const Platform::Rect safeArea = screen.SafeArea();
  const Platform::Vec2 size = panel->LayoutSize();
  // frontFitted_ forces the first fit, when the remembered values do not yet describe any layout.
  if (frontFitted_ && safeArea == frontSafeArea_ && size == frontSize_ && keyboard == frontKeyboardHeight_) return;
  frontFitted_ = true;
  frontSafeArea_ = safeArea;
  frontSize_ = size;
  frontKeyboardHeight_ = keyboard;

  // Screen rectangles count y from the bottom, the panel from the top, hence the flip. With a
  // height of 2000 and a safe area from y 100, 1800 tall, the top edge is 2000 - 1900 = 100.
  const Platform::Vec2 topLeft = panel->ScreenToPanel({safeArea.x, height - (safeArea.y + safeArea.height)});
  // The larger of the two bottom insets is used, not their sum, because the keyboard also covers
  // the unsafe strip. With a height of 2000, an inset of 100 and a keyboard of 700, the bottom
  // edge is 1300.
  const Platform::Vec2 bottomRight =
      panel->ScreenToPanel({safeArea.x + safeArea.width, height - std::max(safeArea.y, keyboard)});
  const Platform::Vec2 whole = panel->ScreenToPanel({static_cast<float>(screen.Width()), height});
  Platform::Style& style = frontSafe_->InlineStyle();
  style.position = Platform::Position::Absolute;
  style.left = Platform::Length::Px(topLeft.x);
  style.top = Platform::Length::Px(topLeft.y);
  // Right and bottom are distances from the far edges, so the corner is subtracted from the whole
  // screen's size in panel units.
  style.right = Platform::Length::Px(whole.x - bottomRight.x);
  style.bottom = Platform::Length::Px(whole.y - bottomRight.y);
  frontSafe_->EnableClass(CompactClass, bottomRight.x - topLeft.x < CompactWidth);
  frontSafe_->EnableClass(KeyboardClass, keyboard > 0);
  if (keyboard <= 0) return;
  Element* focused = panel->Focused();
  // Climbs from the focused element to its nearest scroll view; with no focus, or no scroll view
  // above it, nothing scrolls.
  for (Element* up = focused; up != nullptr; up = up->Parent()) {
    if (auto* scroll = dynamic_cast<Platform::ScrollView*>(up)) {
      Platform::Ref<Element> target = focused;
      Platform::Ref<Platform::ScrollView> view = scroll;
      // Scrolling is deferred because the insets were only just changed and the old layout would
      // give the wrong offset. Both references are tested again, since either element may be gone
      // when the callback runs.
      frontScrollItem_ = scroll->Schedule([target, view] {
        if (target && view) view->ScrollTo(*target);
      });
      return;
    }
  }
}

}  // namespace Kelvox::Network
