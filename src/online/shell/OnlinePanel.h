#pragma once
// The one scene component of the online game. The scene entry adds it and calls Initialize once; from then on it
// owns the game session: it logs in (creating the session), drains the session's updates once per frame on the
// main thread and dispatches them by kind, shows the front door and the roster before the world, and stops the
// session on a failure, on the player's request, before a content update and when it is destroyed. The world
// itself (entry, routing, ticking) is its world port; the content steps of a patched build are its patch gate.
// Main thread only. Screens: OnlinePanel.FrontDoor.cpp (touch login) and OnlinePanel.Roster.cpp (both rosters).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/PatchSessionCloser.h"
#include "platform/core/Rect.h"
#include "platform/core/SecretBytes.h"
#include "platform/core/Signal.h"
#include "platform/core/Subscription.h"
#include "platform/core/Vec2.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"
#include "platform/ui/ScheduledItem.h"
#include "protocol/Character.h"
#include "protocol/OnlineSession.h"
#include "protocol/WorldSessionAdopter.h"
#include "online/shell/OnlineWorldPort.h"
#include "online/shell/PatchGate.h"
#include "online/shell/RememberedGamePassword.h"
#include "online/shell/RosterPreview.h"
#include "world/OnlineShellPort.h"

namespace Kelvox::Platform {
class Button;
class Element;
class Label;
class ScrollView;
class TextField;
class Toggle;
}  // namespace Kelvox::Platform

namespace Kelvox::World {
class PracticeTarget;
}

namespace Kelvox::Network {

class OnlinePanel : public Platform::Component,
                    public World::OnlineShellPort,
                    public WorldSessionAdopter,
                    public PatchSessionCloser {
 public:
  using SessionUpdate = OnlineSession::Update;
  using SessionUpdateKind = OnlineSession::UpdateKind;
  using SessionFactory = std::function<std::shared_ptr<OnlineSession>(
      std::string login, Platform::SecretBytes password, std::string host, std::string language, int32_t release)>;

  // Preference keys of the remembered login.
  static constexpr std::string_view RememberedLogin = RememberedGamePassword::LoginKey;
  static constexpr std::string_view RememberedPassword = RememberedGamePassword::PasswordKey;
  // Texture prefix of the front door's art.
  static constexpr std::string_view FrontArt = "MobileHud/FrontDoor/";
  // The account registration page (https, nothing appended); the build sets it.
  static const std::string RegistrationPage;
  static constexpr double RosterEntryDelay = 2.0;
  static constexpr int32_t DesktopRelease = 19;
  static constexpr std::string_view ServerHostVariable = "KELVO_SERVER_HOST";
  static constexpr std::string_view LoopbackHost = "127.0.0.1";
  static constexpr int SlotCount = 5;
  static constexpr int LoginLimit = 16;
  static constexpr int NameLimit = 24;
  static constexpr int NameMinimum = 2;
  static constexpr int DeletionCodeLength = 7;
  // Below this fitted width (panel units) the front door takes its compact look.
  static constexpr float CompactWidth = 1140;
  // The on-screen keyboard never takes more of the screen's height than this.
  static constexpr float KeyboardShare = 0.65f;

  // Element names of the scene's document.
  static constexpr std::string_view ToggleName = "online-toggle";
  static constexpr std::string_view ConnectName = "connect";
  static constexpr std::string_view PanelName = "online-panel";
  static constexpr std::string_view CredentialsName = "credentials";
  static constexpr std::string_view CharacterListName = "character-list";
  static constexpr std::string_view LoginName = "game-login";
  static constexpr std::string_view PasswordName = "game-password";
  static constexpr std::string_view StatusName = "online-status";
  static constexpr std::string_view CloseName = "close-online";
  static constexpr std::string_view HostFieldName = "game-host";
  static constexpr std::string_view LocationClass = "map-location";
  static constexpr std::string_view EntryClass = "map-entry";

  // Status and sound texts.
  static constexpr std::string_view SessionClosedText = "Sesiune închisă.";
  static constexpr std::string_view MapUnavailableText = "Harta cerută de server nu este disponibilă în acest client.";
  static constexpr std::string_view PatchClosingText = "Se instalează o actualizare.";
  static constexpr std::string_view MissingCredentialsText = "Introdu contul de joc și parola.";
  static constexpr std::string_view BadHostText = "Introdu adresa IP sau numele serverului.";
  static constexpr std::string_view ConnectingPatchedText = "Se conectează la server…";
  static constexpr std::string_view ConnectingLocalText = "Se conectează la serverul WSL…";
  static constexpr std::string_view LoadingCharacterText = "Se încarcă personajul…";
  static constexpr std::string_view ConnectText = "Conectare";
  static constexpr std::string_view ChannelText = "Canalul 1";
  static constexpr std::string_view LoginOkSound = "sound/ui/loginok.wav";
  static constexpr std::string_view LoginFailSound = "sound/ui/loginfail.wav";
  static constexpr std::string_view SelectSound = "sound/ui/warrior_select.wav";
  static constexpr std::string_view LoginMusic = "login_window.mp3";
  static constexpr std::string_view RosterMusic = "characterselect.mp3";

  static const std::array<std::string_view, 4> EmpireNames;
  static const std::array<std::string_view, 9> RaceNames;
  static const std::array<std::string_view, 4> ClassEmblems;
  static const std::array<uint8_t, 4> MaleClassRaces;
  static const std::array<uint8_t, 4> FemaleClassRaces;

  OnlinePanel();
  ~OnlinePanel() override;

  // Makes the scene entry add this panel, until the handle goes.
  [[nodiscard]] static Platform::Subscription RegisterShell();

  void Initialize(Platform::Element& root, World::WorldMap* map, World::WorldWalker* walker,
                  World::MapPicker& picker) override;
  bool Contains(const Platform::Element& element) const override;
  void InvokeTouchCommand(World::MobileControls::Command command) override;

  bool IsOpen() const;
  void Show(bool show);
  void Connect();
  // Callers translate the message.
  void Disconnect(const std::string& message);
  static std::string ServerAddress();
  void AdoptWorldSession(std::unique_ptr<OnlineSession> session, const Position& position, std::string name,
                         int32_t level, std::string identity) override;
  void CloseForPatch() override;

  // Seams, each with a default; set them before Initialize.
  void SetWorld(std::unique_ptr<OnlineWorldPort> world);
  void SetPatchGate(std::unique_ptr<PatchGate> gate);
  void SetRosterPreview(RosterPreview::Factory factory);
  void SetSessionFactory(SessionFactory factory);

  // Raised after each update of the drain is handled.
  Platform::Signal<const SessionUpdate&> UpdateHandled;

  // For the world side.
  World::WorldMap* Map() const { return map_; }
  World::WorldWalker* Walker() const { return walker_; }
  World::MapPicker* Picker() const { return picker_; }
  Platform::Element* Document() const { return document_.Get(); }
  bool Touch() const { return touch_; }
  const std::shared_ptr<OnlineSession>& Session() const { return session_; }
  // Gives the live session away (world travel): nothing of the login screen runs and nothing is stopped.
  std::shared_ptr<OnlineSession> ReleaseSession();
  OnlineWorldPort& WorldSide() const { return *world_; }
  const std::string& SelectedName() const { return selectedName_; }
  int32_t SelectedLevel() const { return selectedLevel_; }
  const std::string& SocialIdentity() const { return socialIdentity_; }
  std::map<uint32_t, std::string>& PartyNames() const;
  std::map<uint32_t, std::string>& GuildNames() { return guildNames_; }
  void SetStatus(const std::string& text);
  void ReleaseRosterPreview();

  // Roster rules.
  bool CanPlay(const Character& character);
  static std::string RaceName(int race);
  static bool ValidCharacterName(std::string_view name);
  static bool ValidDeletionCode(std::string_view code);
  bool RosterEntryPending() const { return rosterEntry_ != 0; }
  std::optional<uint8_t> SelectedSlot() const { return selectedSlot_; }
  bool EmpireChosen() const { return mobileEmpireChosen_; }

 protected:
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct PendingLogin {
    std::string login;
    std::string host;
    Platform::SecretBytes password;
  };

  void Shutdown();

  // Set-up and the two header actions.
  void BindElements(Platform::Element& root);
  template <class T>
  T* Bind(Platform::Element& root, std::string_view name);
  void ToggleAction();
  void CloseAction();

  // The drain and its handlers.
  void Dispatch(const SessionUpdate& update);
  void HandleRoster(const SessionUpdate& update);
  void ApplyRoster(const SessionUpdate& update);
  void HandleFailure(const std::string& message);
  void HandleCharacterSelect(const SessionUpdate& update);
  void ClearWorld();
  void ClearPatchSession();
  // The gate set, else the patched build's own when patching is on, else the one without steps.
  PatchGate& Gate();
  void StopSession();
  void AdoptSession(std::shared_ptr<OnlineSession> session);

  // Remembered login.
  void SaveRememberedLogin();
  void RestoreRememberedPassword();
  void ForgetRememberedPassword(const std::string& login);
  void ForgetRememberedLogin();
  static std::string StoredLogin();
  bool RememberOn() const;

  // Front door (OnlinePanel.FrontDoor.cpp).
  void BuildMobileFrontDoor();
  void BuildFrontBrand(Platform::Element& login);
  void BuildFrontCredentials(Platform::ScrollView& form);
  void BuildFrontServers(Platform::Element& safe);
  void BuildFrontFooter(Platform::Element& safe);
  void FitFrontDoor();
  void OpenRegistration();

  // Rosters (OnlinePanel.Roster.cpp).
  void ShowMobileRoster(const KelvoChannel::CharacterList& characters, uint8_t empire, const std::string& message);
  void ResetMobileRoster();
  void BuildEmpireSelection();
  void BuildCharacterSelection(bool defaultJustMade);
  void BuildSlotList(Platform::Element& left);
  void BuildCharacterDetails(Platform::Element& right, const Character* character);
  void AddRosterFooter(const std::string& message);
  void SelectRosterSlot(uint8_t slot);
  void StepRosterSlot(int direction);
  void StartSelectedCharacter(const Character& character);
  void ShowRosterForm(uint8_t slot, std::optional<std::string> deleteName);
  void RefreshCreationPreview();
  void ConfirmRosterForm();
  void BusyRoster(const std::string& message);
  void ReturnFromRoster();
  void CancelRosterEntry();
  void RebuildMobileRoster();
  // Empties the roster element, keeping the status label and the preview's view alive.
  void ClearRoster();
  void ShowRoster(const KelvoChannel::CharacterList& characters);
  void ShowRosterPreview(Platform::Element& stage, int race, uint16_t armor, uint16_t hair);
  void PlayPreviewSelection(double finishWithin);
  Platform::Label& RosterNameLabel(Platform::Element& parent, const std::string& name, std::string_view style,
                                   float maximum, float minimum);
  Platform::Button& RosterArrow(Platform::Element& parent, int direction);
  Platform::Button& FrontButton(Platform::Element& parent, std::string_view text, std::string_view name,
                                std::function<void()> action, bool primary);
  Platform::Element& FrontIcon(Platform::Element& parent, std::string_view sprite, std::string_view style);
  const Character* CharacterInSlot(uint8_t slot) const;
  bool PlayableOnMap(const Character& character);
  Platform::Routine EnterAfterDelay(uint64_t sessionSerial, uint8_t slot, std::string name, int32_t level);

  static void PlayUiSound(std::string_view key);
  static void PlayMusic(std::optional<std::string_view> file);

  // Scene collaborators.
  World::WorldMap* map_ = nullptr;
  World::WorldWalker* walker_ = nullptr;
  World::MapPicker* picker_ = nullptr;
  Platform::Ref<World::PracticeTarget> target_{};

  // Elements of the scene's document.
  Platform::Ref<Platform::Button> toggle_{};
  Platform::Ref<Platform::Button> connect_{};
  Platform::Ref<Platform::Element> panel_{};
  Platform::Ref<Platform::Element> credentials_{};
  Platform::Ref<Platform::Element> roster_{};
  Platform::Ref<Platform::TextField> login_{};
  Platform::Ref<Platform::TextField> password_{};
  Platform::Ref<Platform::Label> status_{};
  Platform::Ref<Platform::Element> document_{};

  // Session and the account around it.
  std::shared_ptr<OnlineSession> session_{};
  // Counts the sessions this panel held, so a wait can tell that its session was swapped.
  uint64_t sessionSerial_ = 0;
  int32_t selectedLevel_ = 0;
  std::string selectedName_{};
  std::map<uint32_t, std::string> guildNames_{};
  std::string socialIdentity_{};
  bool initialized_ = false;
  bool shutDown_ = false;
  bool touch_ = false;

  // Remembered login.
  std::optional<PendingLogin> pendingRememberedLogin_{};
  bool autofilledPassword_ = false;

  // Touch front door.
  Platform::Ref<Platform::Element> frontSafe_{};
  Platform::Ref<Platform::Element> frontLogin_{};
  Platform::Ref<Platform::Element> frontServers_{};
  Platform::Ref<Platform::ScrollView> frontScroll_{};
  Platform::Ref<Platform::Toggle> rememberLogin_{};
  Platform::Rect frontSafeArea_{};
  Platform::Vec2 frontSize_{};
  Platform::ScheduledItem frontScrollItem_{};
  float frontKeyboardHeight_ = -1;
  bool frontFitted_ = false;

  // Patch gate.
  std::unique_ptr<PatchGate> gate_{};
  std::optional<Platform::SecretBytes> patchLogin_{};
  Platform::SecretBytes patchPassword_{};
  std::string patchHost_{};

  // Touch roster.
  bool mobileEmpireChosen_ = false;
  bool mobileEmpirePending_ = false;
  bool rosterShown_ = false;
  KelvoChannel::CharacterList mobileRoster_{};
  uint8_t mobileEmpire_ = 0;
  std::optional<uint8_t> selectedSlot_{};
  RosterPreview::Factory previewFactory_ = RosterPreview::None();
  std::unique_ptr<RosterPreview> rosterPreview_{};
  Platform::RoutineId rosterEntry_ = 0;
  // The open creation or deletion form.
  struct RosterForm {
    uint8_t slot = 0;
    bool deletion = false;
    int chosenClass = 0;
    bool female = false;
  };
  std::optional<RosterForm> rosterForm_{};
  // CanPlay warns about a broken map once.
  bool mapErrorWarned_ = false;

  std::unique_ptr<OnlineWorldPort> world_;
  SessionFactory sessionFactory_;
  Platform::Subscriptions hooks_;
  // Hooks of the roster's elements, dropped with them on every rebuild.
  Platform::Subscriptions rosterHooks_;
};

}  // namespace Kelvox::Network
