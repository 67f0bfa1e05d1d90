/*
 * Runs the online panel from login to shutdown: Connect checks the entries and builds a session,
 * Update drains its updates, and Dispatch passes each to the roster, the failure handling or the
 * world behind world_. The shared state is session_: while it is null the player is logged out,
 * and a handler that clears it also ends the drain. Disconnect leads back to the login from a
 * failure, a button or a broken map, while HandleCharacterSelect leaves only the world and keeps
 * the session. Initialize must run before a travelling session can be adopted.
 */
#include "online/shell/OnlinePanel.h"

#include <fmt/format.h>

#include <utility>

#include "content/AndroidClientUpdate.h"
#include "content/GameText.h"
#include "content/HostName.h"
#include "content/PatchBootstrap.h"
#include "content/PatchContent.h"
#include "online/shell/OnlinePatchGate.h"
#include "online/shell/PartyNameBook.h"
#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/WhiteSpace.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "world/MapPicker.h"
#include "world/OriginalMapAudio.h"
#include "world/PracticeTarget.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network {

namespace {

using Platform::Runtime;

// A missing field reads as empty text, so Connect treats a lost login element like an entry left
// blank.
std::string Trimmed(const Platform::TextField* field) {
  return field == nullptr ? std::string() : std::string(Platform::Text::TrimWhiteSpace(field->Value()));
}

// The default factory. The password is moved along as SecretBytes, so no further copy of it is
// made on the way to the session.
std::shared_ptr<OnlineSession> ConstructSession(std::string login, Platform::SecretBytes password, std::string host,
                                                std::string language, int32_t release) {
  return std::make_shared<OnlineSession>(std::move(login), std::move(password), std::move(host), std::move(language),
                                         release);
}

// The user's text for a session's end, chosen by the server's status code.
std::string_view FailureText(std::string_view message) {
  // Codes are compared exactly, and one that is not listed gets the general text at the end.
  // HandleFailure passes the result through GameText::T before it is shown.
  if (message == "NOID" || message == "WRONGPWD") return "Cont de joc sau parolă incorectă.";
  if (message == "ALREADY") return "Contul este deja conectat.";
  if (message == "MAINT" || message == "SHUTDOWN") return "Serverul este în mentenanță.";
  if (message == "VERSION") return "Actualizarea necesită o versiune mai nouă a aplicației Tamsko.";
  return "Conexiunea la server a eșuat. Încearcă din nou.";
}

}  // namespace

const std::array<std::string_view, 4> OnlinePanel::EmpireNames{"", "Shinsoo", "Chunjo", "Jinno"};
// Indexed by race: 0 to 3 are followed by the other sex of the same four classes, so 1 and 5 are
// both Ninja.
const std::array<std::string_view, 9> OnlinePanel::RaceNames{"Războinic", "Ninja", "Sura",  "Șaman", "Războinică",
                                                             "Ninja",     "Sura",  "Șaman", "Lycan"};
const std::array<std::string_view, 4> OnlinePanel::ClassEmblems{"icon_warrior_generated", "icon_ninja_generated",
                                                                "icon_sura_generated", "icon_shaman_generated"};
// Indexed by class in the order of ClassEmblems. The sexes are not split at race 4: class 1 is
// race 5 as a man and race 1 as a woman, while class 2 is race 2 as a man and race 6 as a woman.
// Within a class the two always differ by 4.
const std::array<uint8_t, 4> OnlinePanel::MaleClassRaces{0, 5, 2, 7};
const std::array<uint8_t, 4> OnlinePanel::FemaleClassRaces{4, 1, 6, 3};

// The world port and the session factory are set from the start, and their setters replace null
// with these same defaults, so the rest of the code calls both without a test.
OnlinePanel::OnlinePanel() : world_(OwnWorldPort()), sessionFactory_(ConstructSession) {}

OnlinePanel::~OnlinePanel() {
  // OnDestroy ran already unless the panel never joined a running scene; it still ends what it holds.
  if (!shutDown_) Shutdown();
}

Platform::Subscription OnlinePanel::RegisterShell() {
  return World::OnlineShellPort::RegisterFactory(
      [](Platform::SceneObject& host) -> World::OnlineShellPort* { return &host.AddComponent<OnlinePanel>(); });
}

void OnlinePanel::SetWorld(std::unique_ptr<OnlineWorldPort> world) {
  // Null brings back the panel's own world.
  world_ = world ? std::move(world) : OwnWorldPort();
}
void OnlinePanel::SetPatchGate(std::unique_ptr<PatchGate> gate) { gate_ = std::move(gate); }
void OnlinePanel::SetRosterPreview(RosterPreview::Factory factory) {
  previewFactory_ = factory ? std::move(factory) : RosterPreview::None();
}
void OnlinePanel::SetSessionFactory(SessionFactory factory) {
  sessionFactory_ = factory ? std::move(factory) : SessionFactory(ConstructSession);
}

// The book is chosen by host and login together, so names gathered under one account do not show
// under another.
std::map<uint32_t, std::string>& OnlinePanel::PartyNames() const { return PartyNameBook::For(socialIdentity_); }

// ---- Set-up ----

void OnlinePanel::Initialize(Platform::Element& root, World::WorldMap* map, World::WorldWalker* walker,
                             World::MapPicker& picker) {
  // A second call does nothing; otherwise the buttons would be hooked twice and one click would
  // act twice.
  if (initialized_) return;
  initialized_ = true;
  document_ = &root;
  map_ = map;
  walker_ = walker;
  picker_ = &picker;
  // Read once at set-up. It decides from here on between the desktop panel, which can be closed,
  // and the touch front door, which comes back after every disconnect.
  touch_ = picker.TouchControls() != nullptr;
  target_ = Runtime::Current().Get<Platform::SceneManager>().FindFirst<World::PracticeTarget>();

  BindElements(root);
  if (PatchContent::Enabled() && panel_) {
    for (auto* label : panel_->Query<Platform::Label>()) {
      if (label->HasClass(LocationClass)) label->SetText(GameText::T(ChannelText));
    }
  }
  if (panel_) panel_->InlineStyle().display = Platform::Display::None;
  if (toggle_) {
    toggle_->InlineStyle().display = Platform::Display::Flex;
    hooks_ += toggle_->OnClick([this] { ToggleAction(); });
  }
  if (connect_) hooks_ += connect_->OnClick([this] { Connect(); });
  if (!touch_) {
    // Only the desktop form gets a close button, and its set-up ends here with the panel hidden.
    // What follows is for touch.
    if (auto* close = root.Find<Platform::Button>(CloseName)) hooks_ += close->OnClick([this] { CloseAction(); });
    return;
  }
  BuildMobileFrontDoor();
  if (target_) target_->Object().SetActive(false);
  std::string host = ServerAddress();
  if (!PatchContent::Enabled() || PatchContent::Checked(host)) {
    Show(true);
  } else {
    // If the patch for this host has not been checked, the front door stays hidden until the check
    // calls back.
    Gate().CheckPatch(std::move(host), [this] { Show(true); });
  }
}

template <class T>
T* OnlinePanel::Bind(Platform::Element& root, std::string_view name) {
  // A missing element is logged and returned as null, so a changed layout costs one function and
  // not the whole panel. Users of these fields have to test them.
  T* found = root.Find<T>(name);
  if (found == nullptr) Platform::Log::Warning(fmt::format("The online panel finds no element \"{}\".", name));
  return found;
}

void OnlinePanel::BindElements(Platform::Element& root) {
  toggle_ = Bind<Platform::Button>(root, ToggleName);
  connect_ = Bind<Platform::Button>(root, ConnectName);
  panel_ = Bind<Platform::Element>(root, PanelName);
  credentials_ = Bind<Platform::Element>(root, CredentialsName);
  roster_ = Bind<Platform::Element>(root, CharacterListName);
  login_ = Bind<Platform::TextField>(root, LoginName);
  password_ = Bind<Platform::TextField>(root, PasswordName);
  status_ = Bind<Platform::Label>(root, StatusName);
  // Server and error texts land here; they are never markup.
  if (status_) status_->SetRichText(false);
  if (password_) password_->SetPassword(true, U'*');
  // The address comes from ServerAddress and is not typed in, so the field is taken out of the
  // layout.
  if (auto* host = root.Find(HostFieldName)) host->RemoveFromHierarchy();
}

void OnlinePanel::ToggleAction() {
  // In the world the button ends the session. Outside it, touch can only open the panel, while the
  // desktop switches it open and closed.
  if (world_->InWorld()) {
    Disconnect(GameText::T(SessionClosedText));
  } else if (touch_) {
    Show(true);
  } else {
    Show(!IsOpen());
  }
}

void OnlinePanel::CloseAction() {
  // Closing also ends a session that is connecting or at the roster; the panel does not keep one
  // running while hidden outside the world.
  if (session_) Disconnect(GameText::T(SessionClosedText));
  Show(false);
}

// ---- Shell port ----

bool OnlinePanel::Contains(const Platform::Element& element) const {
  if (toggle_ && toggle_->Contains(&element)) return true;
  if (panel_ && panel_->Contains(&element)) return true;
  return world_->Contains(element);
}

void OnlinePanel::InvokeTouchCommand(World::MobileControls::Command command) { world_->InvokeTouchCommand(command); }

// ---- Showing ----

bool OnlinePanel::IsOpen() const { return panel_ && panel_->Displayed(); }

void OnlinePanel::Show(bool show) {
  // In the world the music belongs to the map and is left alone. Outside it, hiding brings silence
  // and showing without a session starts the login music; with a session, as at the roster,
  // whatever is playing goes on.
  if (!world_->InWorld()) {
    if (!show) {
      PlayMusic(std::nullopt);
    } else if (!session_) {
      PlayMusic(LoginMusic);
    }
  }
  if (panel_) panel_->InlineStyle().display = show ? Platform::Display::Flex : Platform::Display::None;
  if (picker_) picker_->SetOnlineState(show, session_ != nullptr);
  if (show) {
    if (!touch_ && !session_ && login_) login_->Focus();
    return;
  }
  ReleaseRosterPreview();
  // Hiding empties the password field, so a typed password does not wait there for the next
  // opening.
  if (password_) password_->SetValue("");
}

void OnlinePanel::SetStatus(const std::string& text) {
  if (status_) status_->SetText(text);
}

void OnlinePanel::PlayUiSound(std::string_view key) {
  if (auto* audio = World::OriginalMapAudio::Instance()) audio->PlayUI(key);
}

void OnlinePanel::PlayMusic(std::optional<std::string_view> file) {
  if (auto* audio = World::OriginalMapAudio::Instance()) audio->SetFieldMusic(file, 1);
}

// ---- Login ----

std::string OnlinePanel::ServerAddress() {
  // Patched content names its own host, and the environment variable is not read then. Without it,
  // a missing or blank variable means the local machine.
  if (PatchContent::Enabled()) return PatchBootstrap::Host();
  const auto value = Runtime::Current().Get<Platform::Application>().Environment(ServerHostVariable);
  if (!value || Platform::Text::IsBlank(*value)) return std::string(LoopbackHost);
  return std::string(Platform::Text::TrimWhiteSpace(*value));
}

void OnlinePanel::Connect() {
  // One session at a time: a second press while one exists does nothing.
  if (session_) return;
  const std::string login = Trimmed(login_.Get());
  // The login was trimmed but the password is not, since spaces can be part of it.
  if (login.empty() || !password_ || password_->Value().empty()) {
    SetStatus(GameText::T(MissingCredentialsText));
    return;
  }
  std::string host = ServerAddress();
  if (!HostName::Valid(host)) {
    SetStatus(GameText::T(BadHostText));
    return;
  }
  const bool patching = PatchContent::Enabled();
  // The patch has to fit the host before a session may start. The host change takes over here, and
  // nothing of this login has been stored yet.
  if (patching && !PatchContent::Checked(host)) {
    PatchBootstrap::ChangeHost(host);
    return;
  }
  pendingRememberedLogin_.reset();
  if (RememberOn()) {
    // Kept aside until the server has answered: HandleRoster saves it, and HandleFailure uses its
    // login to forget a wrong password.
    pendingRememberedLogin_ = PendingLogin{login, host, Platform::SecretBytes::FromText(password_->Value())};
  }
  // Host h and login ana give h:ana, so the same login on two servers keeps two separate sets of
  // party names.
  const std::string identity = host + ":" + login;
  if (identity != socialIdentity_) {
    socialIdentity_ = identity;
    PartyNameBook::For(socialIdentity_);
  }
  // The premium step needs the login again when the first roster arrives, and by then the field is
  // empty, so copies are kept until HandleRoster takes them.
  if (patching) {
    patchHost_ = host;
    patchLogin_ = Platform::SecretBytes::FromText(login);
    patchPassword_ = Platform::SecretBytes::FromText(password_->Value());
  }
  const int32_t release = patching ? AndroidClientUpdate::InstalledVersion() : DesktopRelease;
  // The host is moved away here, so the copies of it above have to be made first. The password
  // field is read for the last time and emptied just below.
  AdoptSession(sessionFactory_(login, Platform::SecretBytes::FromText(password_->Value()), std::move(host),
                               std::string(GameText::Language()), release));
  password_->SetValue("");
  // Stays disabled while the session lasts; Disconnect enables it again.
  if (connect_) connect_->SetEnabled(false);
  SetStatus(GameText::T(patching ? ConnectingPatchedText : ConnectingLocalText));
  Show(true);
}

void OnlinePanel::AdoptSession(std::shared_ptr<OnlineSession> session) {
  session_ = std::move(session);
  // Counts adopted sessions and is not changed when one ends, so a value noted earlier shows
  // whether another session has taken its place.
  ++sessionSerial_;
}

void OnlinePanel::StopSession() {
  if (!session_) return;
  // Taken out first: Stop may take a moment, and nothing may reach the session meanwhile.
  std::shared_ptr<OnlineSession> stopping = std::move(session_);
  stopping->Stop();
}

std::shared_ptr<OnlineSession> OnlinePanel::ReleaseSession() {
  ReleaseRosterPreview();
  // Hands the session over still running, unlike StopSession. The move leaves session_ empty, so
  // the drain here ends.
  return std::move(session_);
}

// ---- The drain ----

void OnlinePanel::Update() {
  FitFrontDoor();
  // Read again before each update: a handler that drops the session ends the drain.
  SessionUpdate update;
  while (session_ && session_->TryRead(update)) {
    Dispatch(update);
    // Sent after the handler, so listeners see the panel with the update already applied. It is
    // sent even if the handler dropped the session.
    UpdateHandled.Emit(update);
  }
}

void OnlinePanel::LateUpdate() {
  if (rosterPreview_) rosterPreview_->Render();
  world_->LateTick();
}

void OnlinePanel::Dispatch(const SessionUpdate& update) {
  switch (update.Kind) {
    case SessionUpdateKind::Roster:
      HandleRoster(update);
      return;
    case SessionUpdateKind::Entered:
      EnterWorld(update.Position);
      return;
    case SessionUpdateKind::World:
      ReceiveWorld(update.Event);
      return;
    case SessionUpdateKind::Failed:
      HandleFailure(update.Message);
      return;
    case SessionUpdateKind::CharacterSelect:
      HandleCharacterSelect(update);
      return;
    case SessionUpdateKind::InitialWorldApplied:
      // Entry may have failed or turned into travel, and then there is no world here to tell.
      if (world_->InWorld()) world_->InitialWorldApplied();
      return;
  }
}

void OnlinePanel::HandleRoster(const SessionUpdate& update) {
  // A roster proves that the server took the login, so this is the moment to save it.
  SaveRememberedLogin();
  // The premium step holds the first roster; a newer one waits in its place, so the newest is shown.
  if (Gate().HoldRoster(update)) return;
  // The stored login is there only for the first roster of a patched session. Without patching,
  // and for later rosters, the list is shown directly.
  if (!patchLogin_) {
    ApplyRoster(update);
    return;
  }
  // The credentials are moved out and cleared, so the premium step is prepared once for each login
  // and this panel keeps no copy.
  Platform::SecretBytes login = std::move(*patchLogin_);
  patchLogin_.reset();
  Gate().PreparePremiumRoster(update, patchHost_, std::move(login), std::exchange(patchPassword_, {}),
                              [this](const SessionUpdate& held) { ApplyRoster(held); });
}

void OnlinePanel::ApplyRoster(const SessionUpdate& update) {
  PlayUiSound(LoginOkSound);
  if (touch_) {
    ShowMobileRoster(update.Characters, update.Empire, update.Message);
  } else {
    ShowRoster(update.Characters);
  }
}

void OnlinePanel::HandleFailure(const std::string& message) {
  Platform::Log::Warning("Game session ended: " + message);
  PlayUiSound(LoginFailSound);
  // Has to come before Disconnect, which clears the pending login and then restores a remembered
  // password; a refused one would otherwise be filled in again.
  if ((message == "NOID" || message == "WRONGPWD") && pendingRememberedLogin_) {
    ForgetRememberedPassword(pendingRememberedLogin_->login);
  }
  Disconnect(GameText::T(FailureText(message)));
  // The host change starts only after the session and its patch data have been cleared.
  if (message == "VERSION" && PatchContent::Enabled()) PatchBootstrap::ChangeHost(ServerAddress());
  Show(true);
}

void OnlinePanel::HandleCharacterSelect(const SessionUpdate& update) {
  // Only the world is cleared. The session stays, because the player is choosing a character again
  // on the same connection.
  ClearWorld();
  PartyNameBook::Clear();
  ResetMobileRoster();
  if (toggle_) toggle_->SetText(GameText::T(ConnectText));
  Show(true);
  ApplyRoster(update);
}

void OnlinePanel::ClearPatchSession() {
  // Returns before Gate is called, so no gate is made just to be cleared.
  if (!PatchContent::Enabled()) return;
  patchHost_.clear();
  patchLogin_.reset();
  patchPassword_ = Platform::SecretBytes();
  Gate().ClearPatchSession();
}

// The gate is made at first use, so one given through SetPatchGate beforehand is used instead.
// Setting null makes the next call choose again.
PatchGate& OnlinePanel::Gate() {
  if (gate_) return *gate_;
  if (PatchContent::Enabled()) {
    gate_ = std::make_unique<OnlinePatchGate>(*this);
  } else {
    gate_ = PatchGate::Immediate();
  }
  return *gate_;
}

// ---- Leaving ----

void OnlinePanel::Disconnect(const std::string& message) {
  // Whatever still needs the pending login must read it before calling Disconnect, as
  // HandleFailure does.
  pendingRememberedLogin_.reset();
  StopSession();
  ClearWorld();
  ClearPatchSession();
  ClearRoster();
  ResetMobileRoster();
  if (credentials_) credentials_->InlineStyle().display = Platform::Display::Flex;
  if (connect_) connect_->SetEnabled(true);
  if (toggle_) toggle_->SetText(GameText::T(ConnectText));
  SetStatus(message);
  // Touch goes back to its front door. The desktop keeps its state, but Show runs all the same so
  // that the music and the picker learn that the session is gone.
  Show(touch_ ? true : IsOpen());
  // Comes after Show, because hiding the panel empties the password field.
  if (RememberOn() && password_ && password_->Value().empty()) RestoreRememberedPassword();
}

void OnlinePanel::AdoptWorldSession(std::shared_ptr<OnlineSession> session, const Position& position,
                                    std::string name, int32_t level, std::string identity) {
  if (!session) return;
  // Already ours: adopting it again changes nothing.
  if (session == session_) return;
  // Without set-up there is no map or walker to enter with, so the session is stopped and not left
  // running without an owner.
  if (!initialized_) {
    Platform::Log::Warning("A travelling session reached an online panel that was never initialized; it is stopped.");
    session->Stop();
    return;
  }
  StopSession();
  AdoptSession(std::move(session));
  // Set before EnterWorld, because a position that belongs to yet another map sends these values
  // on through TravelTo.
  selectedName_ = std::move(name);
  selectedLevel_ = level;
  socialIdentity_ = std::move(identity);
  PartyNameBook::For(socialIdentity_);
  EnterWorld(position);
}

void OnlinePanel::CloseForPatch() {
  if (session_) Disconnect(GameText::T(PatchClosingText));
}

void OnlinePanel::OnDestroy() { Shutdown(); }

void OnlinePanel::Shutdown() {
  // Set first, so that the destructor does not run all of this again after OnDestroy.
  shutDown_ = true;
  CancelRosterEntry();
  // The click handlers capture this panel, so they are removed before anything they use is taken
  // down.
  hooks_.Clear();
  rosterHooks_.Clear();
  // The world goes first (the walker goes offline), then the session it used.
  world_->Clear();
  StopSession();
  // Tests gate_ itself and not Gate(), which would make a gate during shutdown.
  if (gate_ && gate_->Running()) ClearPatchSession();
  pendingRememberedLogin_.reset();
  patchLogin_.reset();
  patchPassword_ = Platform::SecretBytes();
  ReleaseRosterPreview();
}

}  // namespace Kelvox::Network
