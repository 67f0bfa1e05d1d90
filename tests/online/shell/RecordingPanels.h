/*
 * Supplies the doubles that the shell creates in place of its panels, so that a test can read what
 * the shell did and decide what it hears back. Recording ties a port to the journal, the answers
 * and the creation arguments; RecordingPanel adds the hit test, and the concrete classes turn
 * calls into Note, Answer or Says, or return a fixed value. RecordingPanels holds the journal and
 * the answers and writes the factories through Install. The shell owns the panels while the tests
 * see them through plain pointers, so RecordingPanels must outlive every panel it made.
 */
#pragma once
// A recording panel for every port of the shell's factory table. Fill(table) makes the table create them: each
// creation writes "Panel.Create(arguments)", keeps the live panel in its pointer below (null again once the
// shell destroys it) and keeps the predicate, the callbacks, the layout flag and the party names it was
// handed. Every call with arguments and every call that changes something writes a line (see
// PanelRecorder.h); properties without arguments only answer. Answers: a bool is yes when the test said
// "Panel.Call" (Say), the other values come from the fields of PanelValues. A panel created again (a second
// world entry) answers the same.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "online/shell/PanelRecorder.h"
#include "online/shell/WorldPanels.h"

namespace Kelvox::Network::Testing {

// The answers that are not yes or no.
struct PanelValues {
  // Inventory.
  int32_t equippedWeapon = 0;
  // Like the other numbers here, read at the moment of the call, so a test may change it while the
  // panel lives.
  int32_t equippedBait = 0;
  int32_t inventorySize = 0;
  int64_t gold = 0;
  // Actors: ChatAnchor and QuestAnchor of every vid, NpcAt of every point, the own PK mode.
  std::optional<Platform::Vec3> actorAnchor{};
  // The same pair for any point; by default 0 with an empty text.
  std::pair<uint32_t, std::string> npc{0, {}};
  // Returned by PkMode without a journal line.
  int32_t pkMode = 0;
  // The name plate's anchor.
  std::optional<Platform::Vec3> textTailAnchor{};
};

// What the shell handed a panel at creation.
struct PanelHandover {
  // The predicate (canSocial, canOpen, canFish, available) and the callback (cancelCombatApproach,
  // cancelApproach, refreshHeldWeapons) it was given; empty when none.
  std::function<bool()> allowed{};
  // A copy of what the shell passed, so a test can call it to act as the panel would. Check that
  // it is set first: calling an empty std::function throws.
  std::function<void()> action{};
  // The chat's own-name provider, the guild's gold, the mount seal's item number.
  std::function<std::string()> name{};
  std::function<int64_t()> gold{};
  std::function<int32_t()> mountSeal{};
  // The party's known names.
  std::map<uint32_t, std::string>* knownNames = nullptr;
  // The layout flag of the bag and the skills.
  bool mobile = false;

  // The constructor calls Keep once per creation argument, and the argument's type picks the
  // overload. Two arguments of the same type would share one field, and the later one would win.
  void Keep(const std::function<bool()>& value) { allowed = value; }
  void Keep(const std::function<void()>& value) { action = value; }
  void Keep(const std::function<std::string()>& value) { name = value; }
  void Keep(const std::function<int64_t()>& value) { gold = value; }
  void Keep(const std::function<int32_t()>& value) { mountSeal = value; }
  // Keeps the address and not a copy, so the test sees names the shell adds later. The pointer is
  // good only as long as that map lives.
  void Keep(std::map<uint32_t, std::string>& value) { knownNames = &value; }
  // Takes real bools only. An int32_t or a pointer would need a conversion to get here, so the
  // template below matches it better.
  void Keep(bool value) { mobile = value; }
  // Swallows the arguments that have no field. Without it, a factory parameter of another type
  // would not compile or could slip into the bool overload.
  template <class T>
  void Keep(const T&) {}
};

// The shared part of every recording panel.
template <class Port>
class Recording : public Port, public PanelRecorder, public PanelHandover {
 public:
  // Bundles what the recorder itself needs into one parameter, so that the pack after it holds
  // exactly the factory's arguments.
  struct Context {
    // Both references point into the RecordingPanels that made the panel, which therefore has to
    // stay alive.
    PanelJournal& journal;
    const PanelValues& values;
    // The panel's name in the table, written before the dot of its journal lines.
    std::string panel;
  };

  // Takes the arguments as lvalues and copies or points to them without moving, so they are still
  // whole when the Create line is written. The fold runs Keep from left to right, and with no
  // arguments it does nothing.
  template <class... Arguments>
  explicit Recording(const Context& context, Arguments&... arguments)
      : PanelRecorder(context.journal, context.panel), values_(&context.values) {
    (Keep(arguments), ...);
    // Written in the base's constructor, so it comes before any line the finished panel can write.
    Note("Create", arguments...);
  }
  // Runs after the concrete panel's own part is gone, so the hook must not call into the panel;
  // the one Install sets only compares and clears a pointer. A panel without a hook is destroyed
  // silently.
  ~Recording() override {
    if (forget_) forget_();
  }

  // Called when the panel is destroyed.
  void OnDestroyed(std::function<void()> forget) { forget_ = std::move(forget); }

  // Leaves the live pointer alone: a disposed panel can still be reached by the test until it is
  // destroyed.
  void Dispose() override { Note("Dispose"); }

 protected:
  // Hands out the test's own object and not a snapshot, so a value set after the creation counts
  // at the next call.
  const PanelValues& Values() const { return *values_; }

 private:
  const PanelValues* values_;
  // Set after the construction through OnDestroyed, hence empty while the constructor runs.
  std::function<void()> forget_{};
};

// A panel with elements of its own, which world taps over them may hit.
template <class Port>
class RecordingPanel : public Recording<Port> {
 public:
  using Recording<Port>::Recording;
  // The "this->" is required: the base depends on Port, so a bare Answer would not be looked up in
  // it.
  bool Blocks(const Platform::Element& element) const override { return this->Answer("Blocks", element); }
};

// Built on Recording directly, as this port is given no hit test.
class RecordingTextTail final : public Recording<OriginalPlayerTextTailPort> {
 public:
  using Recording::Recording;
  void SetName(const std::string& name) override { Note("SetName", name); }
  void SetLevel(int32_t level) override { Note("SetLevel", level); }
  void SetGuild(const std::optional<std::string>& guild) override { Note("SetGuild", guild); }
  void SetPvpMode(int32_t mode) override { Note("SetPvpMode", mode); }
  // Has no argument and changes nothing, so it answers without a line.
  std::optional<Platform::Vec3> Anchor() const override { return Values().textTailAnchor; }
};

// Besides the yes or no answers, this panel makes up names from the number it is asked about, so a
// text on screen can be traced back to its actor.
class RecordingActors final : public RecordingPanel<OnlineActorsPort> {
 public:
  using RecordingPanel::RecordingPanel;
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  // Written under a name of its own, so the journal shows by which of the two ways the shell
  // passed an event.
  void ReceiveLocalPlayer(const WorldEvent& event) override { Note("ReceiveLocalPlayer", event); }
  void Tick(bool allowApproach) override { Note("Tick", allowApproach); }
  void CancelApproach() override { Note("CancelApproach"); }
  // No unless said: after Say("Actors.Click") it claims a tap at any point, since the answer goes
  // by the call's name and not by its arguments.
  bool Click(Platform::Vec2 screen) override { return Answer("Click", screen); }
  // The point goes to the journal only; the pair is the same wherever the tap was.
  std::pair<uint32_t, std::string> NpcAt(Platform::Vec2 screen) override {
    Note("NpcAt", screen);
    return Values().npc;
  }
  void Attack() override { Note("Attack"); }
  bool EmotionCommand(const std::string& command, uint32_t source, uint32_t victim) override {
    return Answer("EmotionCommand", command, source, victim);
  }
  // Says looks the answer up and writes nothing, unlike Answer.
  bool DialogOpen() const override { return Says("DialogOpen"); }
  // "actor {vid}".
  std::string NameOf(uint32_t vid) const override;
  bool IsPlayerActor(uint32_t vid) const override { return Answer("IsPlayerActor", vid); }
  // "shop {vid}" when the test said "Actors.ShopName", else none.
  std::optional<std::string> ShopName(uint32_t vid) const override;
  std::optional<Platform::Vec3> ChatAnchor(uint32_t vid) const override;
  std::optional<Platform::Vec3> QuestAnchor(uint32_t vid) const override;
  int32_t PkMode() const override { return Values().pkMode; }
  // The inventory is noted but not kept, so a test checks this link in the journal.
  void SetQuestInventory(OnlineInventoryPort& inventory) override { Note("SetQuestInventory", inventory); }
};

// A bag that is empty by default. Its numbers come from PanelValues, its yes or no answers from
// Say, and the remaining queries return fixed empty values.
class RecordingInventory final : public RecordingPanel<OnlineInventoryPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // The layout flag kept at the creation; false when the factory handed none.
  bool Mobile() const override { return mobile; }
  int64_t GoldAmount() const override { return Values().gold; }
  int32_t InventorySize() const override { return Values().inventorySize; }
  // An empty item for any cell, and no line, so the journal does not tell which cells were asked.
  CellItem ItemAt(int32_t) const override { return {}; }
  // Null for any cell and without a line, to match the empty items above.
  std::shared_ptr<const ItemDetails> DetailsAt(int32_t) const override { return nullptr; }
  bool ViewOpen() const override { return Says("ViewOpen"); }
  int32_t EquippedWeapon() const override { return Values().equippedWeapon; }
  // Has no value even when equippedWeapon is set; a test cannot change this answer.
  std::optional<std::string> EquippedWeaponKind() const override { return std::nullopt; }
  bool HasEquippedArrows() const override { return Says("HasEquippedArrows"); }
  int32_t EquippedBait() const override { return Values().equippedBait; }
  WeaponStats EquippedWeaponStats() const override { return {}; }
  // "item {number}".
  std::string ItemName(int32_t itemNumber) const override;
  // Notes the request but returns an empty reference, so no texture is loaded.
  Platform::AssetRef<Platform::Texture> ItemIcon(int32_t itemNumber) override {
    Note("ItemIcon", itemNumber);
    return {};
  }
  Platform::AssetRef<Platform::Texture> SlotArtwork() const override { return {}; }
  void InspectItem(int32_t itemNumber, int32_t count, std::shared_ptr<const ItemDetails> details,
                   Platform::Element* anchor, std::string note, std::optional<std::string> actionText,
                   std::function<void()> action) override {
    // Of the details only their presence is written, true or false. The action is noted and then
    // dropped, so a test cannot run it from here.
    Note("InspectItem", itemNumber, count, details != nullptr, anchor, note, actionText, action);
  }
  void CloseItemInfo() override { Note("CloseItemInfo"); }
  // Creates nothing and leaves the bone untouched; the caller gets null in place of a scene
  // object.
  Platform::SceneObject* CreateHeldWeapon(int32_t itemNumber, Platform::SceneObject& bone) override {
    Note("CreateHeldWeapon", itemNumber, bone);
    return nullptr;
  }
  void RefreshHeldWeapons() override { Note("RefreshHeldWeapons"); }
  void Receive(const WorldEvent& event, uint32_t ownVid) override { Note("Receive", event, ownVid); }
  void Tick(bool allowInteraction) override { Note("Tick", allowInteraction); }
  void EnableItemNotices() override { Note("EnableItemNotices"); }
  void UsePotion(bool mana, bool automatic) override { Note("UsePotion", mana, automatic); }
  void TickAutoPickup(const std::string& playerName) override { Note("TickAutoPickup", playerName); }
  void PickupNearest() override { Note("PickupNearest"); }
  bool PickNpc(Platform::Vec2 screen) override { return Answer("PickNpc", screen); }
  bool Click(Platform::Vec2 screen) override { return Answer("Click", screen); }
  void CancelPickup() override { Note("CancelPickup"); }
  void Toggle() override { Note("Toggle"); }
};

// Tick and Receive write their flag or ids as well, so a test can check what the shell allowed in
// a given frame.
class RecordingSkills final : public RecordingPanel<OnlineSkillsPort> {
 public:
  using RecordingPanel::RecordingPanel;
  void Receive(const WorldEvent& event, uint32_t ownVid) override { Note("Receive", event, ownVid); }
  void Tick(bool allowInteraction) override { Note("Tick", allowInteraction); }
  void Toggle() override { Note("Toggle"); }
  // The host is only noted; nothing is placed under it.
  void Embed(Platform::Element* host) override { Note("Embed", host); }
};

class RecordingExchange final : public RecordingPanel<OnlineExchangePort> {
 public:
  using RecordingPanel::RecordingPanel;
  bool IsOpen() const override { return Says("IsOpen"); }
  // Refuses the item unless the test said "Exchange.OfferInventoryItem"; the journal keeps the
  // cell and the number either way.
  bool OfferInventoryItem(int32_t cell, int32_t itemNumber) override {
    return Answer("OfferInventoryItem", cell, itemNumber);
  }
  void TogglePicker() override { Note("TogglePicker"); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick() override { Note("Tick"); }
};

class RecordingStorage final : public RecordingPanel<OnlineStoragePort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Say("Storage.Command") makes this panel accept any text. The other panels with a Command have
  // answers of their own, such as "Pony.Command", so a test chooses which of them takes it.
  bool Command(std::string_view text) override { return Answer("Command", text); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick(bool alive) override { Note("Tick", alive); }
};

class RecordingChest final : public RecordingPanel<OnlineChestPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Noted only. This double has no open state that could be asked for afterwards.
  void Open(int32_t cell) override { Note("Open", cell); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick(bool available) override { Note("Tick", available); }
};

class RecordingMobDrops final : public RecordingPanel<OnlineMobDropsPort> {
 public:
  using RecordingPanel::RecordingPanel;
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick(bool available) override { Note("Tick", available); }
};

class RecordingPony final : public RecordingPanel<OnlinePonyPort> {
 public:
  using RecordingPanel::RecordingPanel;
  void Receive(const WorldEvent& event, uint32_t ownVid) override { Note("Receive", event, ownVid); }
  bool Command(std::string_view text) override { return Answer("Command", text); }
  void Tick() override { Note("Tick"); }
};

class RecordingFishing final : public RecordingPanel<OnlineFishingPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Toggle does not change this answer. A test that wants the shell to see fishing going on says
  // "Fishing.Active" itself.
  bool Active() const override { return Says("Active"); }
  void Toggle() override { Note("Toggle"); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick() override { Note("Tick"); }
};

class RecordingMining final : public RecordingPanel<OnlineMiningPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Stays as the test said even after Cancel, so the test must take the yes back to play the end
  // of the mining.
  bool Active() const override { return Says("Active"); }
  void Cancel() override { Note("Cancel"); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick() override { Note("Tick"); }
};

class RecordingChat final : public RecordingPanel<OnlineChatPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Independent of SetEditing, which writes its line and keeps nothing.
  bool Typing() const override { return Says("Typing"); }
  void SetEditing(bool value, bool focusInput) override { Note("SetEditing", value, focusInput); }
  void Append(int32_t type, std::string_view text, EventTone tone) override { Note("Append", type, text, tone); }
  void Receive(const WorldEvent& event, uint32_t ownVid) override { Note("Receive", event, ownVid); }
  void OpenUnreadWhisper() override { Note("OpenUnreadWhisper"); }
  void Tick(bool allowKeys) override { Note("Tick", allowKeys); }
};

class RecordingFriends final : public RecordingPanel<OnlineFriendsPort> {
 public:
  using RecordingPanel::RecordingPanel;
  bool Command(std::string_view text) override { return Answer("Command", text); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Toggle() override { Note("Toggle"); }
  void Tick(bool allowKeys) override { Note("Tick", allowKeys); }
};

// The one double with handover fields of its own, because this port is given callbacks after its
// creation as well.
class RecordingGuild final : public RecordingPanel<OnlineGuildPort> {
 public:
  using RecordingPanel::RecordingPanel;
  bool AtWarWith(uint32_t guildId) const override { return Answer("AtWarWith", guildId); }
  void SetLandAtlas(std::function<bool()> hasPlots, std::function<void()> open) override {
    // Noted before the moves below, which may leave both functions empty.
    Note("SetLandAtlas", hasPlots, open);
    landHasPlots = std::move(hasPlots);
    openLand = std::move(open);
  }
  // Only the plot lookup is kept for the test; the bag, the map and the walker appear in the
  // journal alone.
  void ConfigureBuilding(OnlineInventoryPort& bag, World::WorldMap& map, World::WorldWalker& walker,
                         PlotAt ownPlotAt) override {
    Note("ConfigureBuilding", bag, map, walker, ownPlotAt);
    plotAt = std::move(ownPlotAt);
  }
  void BuildingShown(int32_t itemNumber, Platform::Vec3 position) override {
    Note("BuildingShown", itemNumber, position);
  }
  bool TryBuildingPointer(Platform::Vec2 screen) override { return Answer("TryBuildingPointer", screen); }
  void GuildName(uint32_t guildId, std::string_view name) override { Note("GuildName", guildId, name); }
  void RefreshLandAtlas() override { Note("RefreshLandAtlas"); }
  void Receive(const WorldEvent& event, uint32_t ownVid) override { Note("Receive", event, ownVid); }
  void Toggle() override { Note("Toggle"); }
  void Tick() override { Note("Tick"); }

  // What SetLandAtlas and ConfigureBuilding were handed.
  std::function<bool()> landHasPlots{};
  // Empty until SetLandAtlas has run, so a test calls it after the shell has connected the panels.
  std::function<void()> openLand{};
  // Empty until ConfigureBuilding has run.
  PlotAt plotAt{};
};

class RecordingMinimap final : public RecordingPanel<OnlineMinimapPort> {
 public:
  using RecordingPanel::RecordingPanel;
  bool AtlasOpen() const override { return Says("AtlasOpen"); }
  bool HasGuildPlots() const override { return Says("HasGuildPlots"); }
  void ShowGuildPlots() override { Note("ShowGuildPlots"); }
  // Writes the point and returns a default plot, whatever the point.
  GuildPlot OwnPlotAt(Platform::Vec3 point) const override {
    Note("OwnPlotAt", point);
    return {};
  }
  void QuestSignal(std::string_view command, float x, float y) override { Note("QuestSignal", command, x, y); }
  // A span does not own its plots, so only their count is written: three plots give a 3, without
  // their contents.
  void ReceiveGuildLand(std::span<const GuildPlot> plots) override { Note("ReceiveGuildLand", plots.size()); }
  void GuildLandNameChanged(uint32_t guildId) override { Note("GuildLandNameChanged", guildId); }
  void Tick() override { Note("Tick"); }
};

class RecordingParty final : public RecordingPanel<OnlinePartyPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // One answer for all vids: Say("Party.IsMember") makes everyone a member, and the journal shows
  // who was asked about.
  bool IsMember(uint32_t vid) const override { return Answer("IsMember", vid); }
  bool Command(std::string_view text) override { return Answer("Command", text); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick() override { Note("Tick"); }
};

class RecordingPlayerActions final : public RecordingPanel<OnlinePlayerActionsPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Select, Deselect and Refresh only write lines; the double does not remember which vid is
  // selected.
  void Select(uint32_t vid, std::string_view name) override { Note("Select", vid, name); }
  void Deselect() override { Note("Deselect"); }
  void Refresh(uint32_t vid) override { Note("Refresh", vid); }
  void ToggleOptions() override { Note("ToggleOptions"); }
  void Tick(bool allowKeys) override { Note("Tick", allowKeys); }
};

class RecordingQuests final : public RecordingPanel<OnlineQuestsPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Not tied to Receive or ReceiveScript: a quest event does not open the confirmation, the test
  // says so.
  bool ConfirmOpen() const override { return Says("ConfirmOpen"); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  // Written by the instruction's Name, which is what PanelRecorder::Text returns for it.
  void ReceiveScript(const QuestInstruction& instruction) override { Note("ReceiveScript", instruction); }
  void Embed(Platform::Element* host) override { Note("Embed", host); }
  void Toggle() override { Note("Toggle"); }
  void Tick(bool allowKeys) override { Note("Tick", allowKeys); }
};

class RecordingShop final : public RecordingPanel<OnlineShopPort> {
 public:
  using RecordingPanel::RecordingPanel;
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  // The flag is part of the line, so ticks with and without a living player can be told apart.
  void Tick(bool alive) override { Note("Tick", alive); }
};

class RecordingSwitchbot final : public RecordingPanel<OnlineSwitchbotPort> {
 public:
  using RecordingPanel::RecordingPanel;
  void Toggle() override { Note("Toggle"); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick() override { Note("Tick"); }
};

class RecordingAlchemy final : public RecordingPanel<OnlineAlchemyPort> {
 public:
  using RecordingPanel::RecordingPanel;
  void Toggle() override { Note("Toggle"); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick(bool alive) override { Note("Tick", alive); }
};

class RecordingCube final : public RecordingPanel<OnlineCubePort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Without a Say this is a no, though the text is written to the journal all the same.
  bool Command(std::string_view text) override { return Answer("Command", text); }
  void Receive(const WorldEvent& event) override { Note("Receive", event); }
  void Tick(bool alive) override { Note("Tick", alive); }
};

class RecordingGifts final : public RecordingPanel<OnlineGiftsPort> {
 public:
  using RecordingPanel::RecordingPanel;
  void Toggle() override { Note("Toggle"); }
  bool Command(std::string_view text) override { return Answer("Command", text); }
  void Tick() override { Note("Tick"); }
};

class RecordingPlayerShops final : public RecordingPanel<OnlinePlayerShopsPort> {
 public:
  using RecordingPanel::RecordingPanel;
  // Toggle does not affect it; a test sets it with Say("PlayerShops.ClassicOpen").
  bool ClassicOpen() const override { return Says("ClassicOpen"); }
  void Toggle() override { Note("Toggle"); }
  bool Command(std::string_view text) override { return Answer("Command", text); }
  void Receive(const WorldEvent& event, uint32_t ownVid) override { Note("Receive", event, ownVid); }
  void Tick() override { Note("Tick"); }
};

class RecordingPremiumShop final : public RecordingPanel<OnlinePremiumShopPort> {
 public:
  using RecordingPanel::RecordingPanel;
  bool Showing() const override { return Says("Showing"); }
  void Open() override { Note("Open"); }
  // The three Receive calls of this panel return whether it took the message, each with its own
  // answer, so a test can let it claim a dialog and still refuse a quest.
  bool ReceiveDialog(const WorldEvent& event) override { return Answer("ReceiveDialog", event); }
  bool ReceiveQuest(const WorldEvent& event) override { return Answer("ReceiveQuest", event); }
  bool ReceiveQuestLetter(const QuestInstruction& instruction) override {
    return Answer("ReceiveQuestLetter", instruction);
  }
  bool Command(std::string_view text) override { return Answer("Command", text); }
  void Tick() override { Note("Tick"); }
};

// The object a test holds: journal, answers and live pointers in one. Call Fill before the shell
// uses the table, and keep this object in place until the last panel is gone.
class RecordingPanels : public PanelJournal, public PanelValues {
 public:
  RecordingPanels() = default;
  // Factories and panels hold the address of this object and of its pointers, so a copy would be
  // one that none of them writes to. Deleting the copy also leaves the class without a move.
  RecordingPanels(const RecordingPanels&) = delete;
  RecordingPanels& operator=(const RecordingPanels&) = delete;

  // Sets every factory of the table to create a recording panel.
  void Fill(WorldPanels& panels);
  // "Panel.Call" answers yes (or no again).
  void Say(std::string call, bool answer = true);
  // The journal's lines that begin with the prefix ("Chat." for the chat's), in order.
  std::vector<std::string> Lines(std::string_view prefix) const;

  // Runs right after each panel's creation (and its Create line), with its table name.
  std::function<void(const std::string& panel)> onCreate{};

  // The live panels; null before their creation and after their destruction.
  RecordingTextTail* textTail = nullptr;
  RecordingActors* actors = nullptr;
  RecordingInventory* inventory = nullptr;
  RecordingSkills* skills = nullptr;
  RecordingExchange* exchange = nullptr;
  RecordingStorage* storage = nullptr;
  RecordingChest* chest = nullptr;
  RecordingMobDrops* mobDrops = nullptr;
  RecordingPony* pony = nullptr;
  RecordingFishing* fishing = nullptr;
  RecordingMining* mining = nullptr;
  RecordingChat* chat = nullptr;
  RecordingFriends* friends = nullptr;
  RecordingGuild* guild = nullptr;
  RecordingMinimap* minimap = nullptr;
  RecordingParty* party = nullptr;
  RecordingPlayerActions* playerActions = nullptr;
  RecordingQuests* quests = nullptr;
  RecordingShop* shop = nullptr;
  RecordingSwitchbot* switchbot = nullptr;
  RecordingAlchemy* alchemy = nullptr;
  RecordingCube* cube = nullptr;
  RecordingGifts* gifts = nullptr;
  RecordingPlayerShops* playerShops = nullptr;
  RecordingPremiumShop* premiumShop = nullptr;

 private:
  // Fake is deduced from the pointer, Port and Arguments from the factory, so pairing a pointer
  // with the wrong factory fails to compile.
  template <class Fake, class Port, class... Arguments>
  void Install(WorldPanels::Factory<Port, Arguments...>& factory, Fake*& live, std::string panel) {
    // Capturing live by reference binds to the member it refers to and not to the parameter, so it
    // stays valid after Install has returned. The name is captured by value for the same reason.
    factory = [this, &live, panel](Arguments... arguments) -> std::unique_ptr<Port> {
      // This object is passed twice, once as the journal and once as the values.
      auto fake = std::make_unique<Fake>(typename Fake::Context{*this, *this, panel}, arguments...);
      Fake* raw = fake.get();
      fake->OnDestroyed([&live, raw] {
        // Guards a panel made before the old one is destroyed: with A replaced by B, live already
        // points to B when A goes, and A must not clear it.
        if (live == raw) live = nullptr;
      });
      // Set before onCreate, so the hook can already use the new panel through its pointer. The
      // Create line was written earlier, in the constructor, when the pointer still had its old
      // value.
      live = raw;
      if (onCreate) onCreate(panel);
      // From here on the shell is the sole owner; live only observes.
      return fake;
    };
  }
};

}  // namespace Kelvox::Network::Testing
