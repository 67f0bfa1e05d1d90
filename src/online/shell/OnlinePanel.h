#pragma once
// The one scene component of the online game. The scene entry adds it and calls Initialize once; from then on it
// owns the game session: it logs in (creating the session), drains the session's updates once per frame on the
// main thread and dispatches them by kind, shows the front door and the roster before the world, and stops the
// session on a failure, on the player's request, before a content update and when it is destroyed. The world
// itself (entry, routing, ticking) is its world port; the content steps of a patched build are its patch gate.
// Main thread only. Screens: OnlinePanel.FrontDoor.cpp (touch login) and OnlinePanel.Roster.cpp (both rosters).

#include <array>
#include <bitset>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/PatchSessionCloser.h"
#include "online/shell/OnlineActorsPort.h"
#include "online/shell/OnlineAffects.h"
#include "online/shell/OnlineAlchemyPort.h"
#include "online/shell/OnlineCharacter.h"
#include "online/shell/OnlineChatPort.h"
#include "online/shell/OnlineChestPort.h"
#include "online/shell/OnlineCubePort.h"
#include "online/shell/OnlineExchangePort.h"
#include "online/shell/OnlineExperience.h"
#include "online/shell/OnlineFishingPort.h"
#include "online/shell/OnlineFriendsPort.h"
#include "online/shell/OnlineGiftsPort.h"
#include "online/shell/OnlineGuildPort.h"
#include "online/shell/OnlineInventoryPort.h"
#include "online/shell/OnlineLife.h"
#include "online/shell/OnlineMinimapPort.h"
#include "online/shell/OnlineMiningPort.h"
#include "online/shell/OnlineMobDropsPort.h"
#include "online/shell/OnlineOptions.h"
#include "online/shell/OnlinePartyPort.h"
#include "online/shell/OnlinePlayerActionsPort.h"
#include "online/shell/OnlinePlayerShopsPort.h"
#include "online/shell/OnlinePonyPort.h"
#include "online/shell/OnlinePremiumShopPort.h"
#include "online/shell/OnlineQuestsPort.h"
#include "online/shell/OnlineShopPort.h"
#include "online/shell/OnlineSkillsPort.h"
#include "online/shell/OnlineStoragePort.h"
#include "online/shell/OnlineSwitchbotPort.h"
#include "online/shell/OnlineWorldPort.h"
#include "online/shell/OriginalPlayerTextTailPort.h"
#include "online/shell/PatchGate.h"
#include "online/shell/RememberedGamePassword.h"
#include "online/shell/RosterPreview.h"
#include "online/shell/WorldPanels.h"
#include "platform/core/Rect.h"
#include "platform/core/SecretBytes.h"
#include "platform/core/Signal.h"
#include "platform/core/Subscription.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec2Int.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"
#include "platform/ui/ScheduledItem.h"
#include "protocol/Character.h"
#include "protocol/OnlineSession.h"
#include "protocol/OnlineWorldTravel.h"
#include "protocol/WorldSessionAdopter.h"
#include "world/OnlineShellPort.h"
#include "world/PlayableWarriorProfile.h"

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
class WarriorPlayer;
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
  void AdoptWorldSession(std::shared_ptr<OnlineSession> session, const Position& position, std::string name,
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
  World::WorldMap* Map() const { return map_.Get(); }
  World::WorldWalker* Walker() const { return walker_.Get(); }
  World::MapPicker* Picker() const { return picker_.Get(); }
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
  // Scene objects may go before the panel when the scene ends.
  Platform::Ref<World::WorldMap> map_{};
  Platform::Ref<World::WorldWalker> walker_{};
  Platform::Ref<World::MapPicker> picker_{};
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

  // ---- World side (OnlinePanel.World.cpp and its siblings) ----
  // The default world port runs these; a port set with SetWorld replaces them as a whole.
 public:
  static constexpr double UploadSeconds = 0.15;
  static constexpr double CharacterSelectSeconds = 12;
  // A server correction this close (server units) to where the walker stands leaves it there.
  static constexpr int64_t CorrectionTolerance = 10;
  static constexpr int DirectionCount = 72;
  static constexpr std::string_view PortraitClass = "touch-portrait";
  static constexpr std::string_view PortraitPrefix = "KelvoxCharacter/";
  static constexpr std::string_view PlayerNameLabel = "player-text-name";
  static constexpr std::string_view DisconnectText = "Deconectare";
  static constexpr std::string_view LoadingMapText = "Se încarcă harta…";
  static constexpr std::string_view RaceUnavailableText = "Clasa acestui personaj nu este încă disponibilă.";
  static constexpr std::string_view MovedOffMapText = "Serverul a mutat personajul din afara hărții A1.";
  static constexpr std::string_view ReturningText = "Se revine la selecția personajelor…";
  static constexpr std::string_view SharedItemNote = "Obiect distribuit în chat";
  static constexpr std::string_view UnnamedGuild = "Noname";
  static constexpr std::string_view PhaseSelectLine = "/phase_select";
  static constexpr std::string_view PlayMusicCommand = "PlayMusic";

  // Each of these is told by the world port; they run whatever port is set.
  void EnterWorld(const Position& position);
  void ReceiveWorld(const WorldEvent& event);
  // Leaves the world and forgets the account's world state (guild names, the chosen character).
  void ClearWorld();
  bool InWorld() const { return world_->InWorld(); }

  // What the panels are given and call back; evaluated when called.
  void HandleServerCommand(std::string_view text);
  void RefreshGuild();
  bool CanSocial() const;
  bool CanOpenService() const;
  bool CanOpenPremiumShop() const;
  bool CanFish() const;
  // The walker's online handlers; the screen point is in pixels, origin bottom left.
  bool ClickActor(Platform::Vec2 screen);
  void AttackActor(bool pressed);
  void CancelPickupApproach();

  // The table world entry creates the panels from; the process's own by default. It must outlive the panel.
  void SetPanels(const WorldPanels& panels) { panels_ = &panels; }
  uint32_t OwnVid() const { return ownVid_; }
  uint32_t OwnGuild() const { return ownGuild_; }
  // The shell's own in-world windows while they exist.
  OnlineCharacter* CharacterSheet() const { return character_.get(); }
  OnlineOptions* Options() const { return options_.get(); }
  OnlineLife* Life() const { return life_.get(); }
  OnlineExperience* Experience() const { return experience_.get(); }
  OnlineAffects* Affects() const { return affects_.get(); }
  // RoundHalfEven(yaw / 5) taken into 0 .. 71, negative yaws included.
  static uint8_t Direction(float yawDegrees);
  // The name of the character portrait of a race, below PortraitPrefix.
  static std::string PortraitName(int race);

 private:
  class OwnWorld;
  std::unique_ptr<OnlineWorldPort> OwnWorldPort();
  // The panels in the order their failures are named; Count is the number of panels.
  enum class Slot : uint8_t {
    TextTail, Life, Actors, Inventory, Skills, Shop, Experience, Quests, Affects, Chat, Character, Exchange,
    Storage, Cube, Chest, MobDrops, Options, PremiumShop, Guild, Switchbot, Gifts, PlayerShops, Alchemy, Pony,
    Friends, Party, Minimap, PlayerActions, Fishing, Mining, Count
  };
  enum class Call : uint8_t { Create, Receive, Tick, Command, Dispose, Count };
  static std::string_view SlotName(Slot slot);

  // Entry (OnlinePanel.World.cpp).
  void EnterOwnWorld(const Position& position);
  bool TravelTo(const Position& position, const std::optional<OnlineWorldTravel::MapEntry>& destination);
  void EnterFully(const Position& position, Platform::AssetRef<World::PlayableWarriorProfile> profile);
  void DisposePanels();
  void LeaveOwnWorld();
  void MapFailed();
  // Creation (OnlinePanel.Panels.cpp).
  void CreatePanels(const Position& position, const Platform::AssetRef<World::PlayableWarriorProfile>& profile);
  void CreateTouchPanels(const Position& position, const std::string& ownName);
  void WirePanels();
  template <class Port, class... Made, class... Given>
  std::unique_ptr<Port> Create(Slot slot, const std::function<std::unique_ptr<Port>(Made...)>& factory,
                               Given&&... arguments);
  template <class T, class... Given>
  std::unique_ptr<T> Construct(Slot slot, Given&&... arguments);
  std::string ChatPlayerName() const;
  // Routing (OnlinePanel.Routing.cpp).
  void RouteOwnWorld(const WorldEvent& event);
  void Warp();
  void RouteLocalPlayer(const WorldEvent& event);
  void CorrectPosition(Platform::Vec2Int point);
  // Touch commands and the pointer test (OnlinePanel.Commands.cpp).
  void RunTouchCommand(World::MobileControls::Command command);
  void RunPanelCommand(World::MobileControls::Command command);
  void ReturnToCharacterSelect();
  bool WorldContains(const Platform::Element& element) const;
  // Late tick and upload (OnlinePanel.Tick.cpp).
  void TickOwnWorld();
  void TickAutomatics(bool paused);
  void UploadPosition();
  bool WalkerPauseWanted() const;
  // Guarded calls: a panel's throw is logged once per panel and kind, and the caller goes on.
  template <class Panel, class F>
  void Guard(Slot slot, Call call, Panel* panel, F&& run) const;
  template <class Panel, class F>
  bool Ask(Slot slot, Call call, Panel* panel, F&& run) const;
  void WarnThrow(Slot slot, Call call, const std::exception_ptr& error) const;

  // World state.
  bool Dead() const;
  bool Fishing() const;
  bool Mining() const;
  bool Typing() const;
  bool DialogOpen() const;
  bool ConfirmOpen() const;
  bool ExchangeOpen() const;
  bool HasFishingRod() const;
  double Now() const;
  World::WarriorPlayer* LocalPlayer() const;
  World::MobileControls* TouchControls() const;

  const WorldPanels* panels_ = nullptr;
  bool inWorld_ = false;
  // The walker and the local player were set up for the world (and not yet put back).
  bool sceneInWorld_ = false;
  uint32_t ownVid_ = 0;
  uint32_t ownGuild_ = 0;
  // The guild name the name plate and the character sheet show (none: no guild line).
  std::optional<std::string> shownGuild_{};
  // The party-name book is kept across entries of the account (PartyNames); these are per entry.
  std::unique_ptr<OriginalPlayerTextTailPort> textTail_{};
  std::unique_ptr<OnlineChatPort> chat_{};
  std::unique_ptr<OnlineExperience> experience_{};
  std::unique_ptr<OnlineQuestsPort> quests_{};
  std::unique_ptr<OnlineCharacter> character_{};
  std::unique_ptr<OnlineLife> life_{};
  std::unique_ptr<OnlineInventoryPort> inventory_{};
  std::unique_ptr<OnlineSkillsPort> skills_{};
  std::unique_ptr<OnlineAffects> affects_{};
  std::unique_ptr<OnlineExchangePort> exchange_{};
  std::unique_ptr<OnlinePlayerActionsPort> playerActions_{};
  std::unique_ptr<OnlineFishingPort> fishing_{};
  std::unique_ptr<OnlineMiningPort> mining_{};
  std::unique_ptr<OnlineFriendsPort> friends_{};
  std::unique_ptr<OnlinePartyPort> party_{};
  std::unique_ptr<OnlineMinimapPort> minimap_{};
  std::unique_ptr<OnlineStoragePort> storage_{};
  std::unique_ptr<OnlinePremiumShopPort> premium_{};
  std::unique_ptr<OnlineCubePort> cube_{};
  std::unique_ptr<OnlineChestPort> chest_{};
  std::unique_ptr<OnlineMobDropsPort> mobDrops_{};
  std::unique_ptr<OnlineGuildPort> guild_{};
  std::unique_ptr<OnlineSwitchbotPort> switchbot_{};
  std::unique_ptr<OnlineGiftsPort> gifts_{};
  std::unique_ptr<OnlinePlayerShopsPort> playerShops_{};
  std::unique_ptr<OnlineAlchemyPort> alchemy_{};
  std::unique_ptr<OnlinePonyPort> pony_{};
  std::unique_ptr<OnlineOptions> options_{};
  std::unique_ptr<OnlineShopPort> shop_{};
  std::unique_ptr<OnlineActorsPort> actors_{};
  // Position upload; times in unscaled seconds.
  bool wasMoving_ = false;
  double characterSelectUntil_ = 0;
  double nextSend_ = 0;
  Platform::Vec2Int lastSample_{};
  Platform::Vec2Int lastSent_{};
  // One bit per panel and kind of call: its first failure is reported, the rest are not.
  mutable std::bitset<static_cast<size_t>(Slot::Count) * static_cast<size_t>(Call::Count)> warned_{};
};

}  // namespace Kelvox::Network
