/*
 * Builds the on-screen touch controls inside an existing UI document and turns their buttons into
 * commands for the sink given at construction. The constructor creates a safe container with the
 * controls, moves the document's own quickbar, windows and toggles into it, and then switches on
 * touch tracking, which Dispose switches off again. Command buttons go through Run, which closes
 * the menu and drops the held gestures before the sink is called. SetWorld decides what is shown
 * and enabled, and on each world entry it also collects the windows that were created later. Build
 * order matters, because later steps use containers that earlier ones stored.
 */
#include "world/MobileControls.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "content/GameText.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::World {

namespace {

using Network::GameText;
using Platform::Button;
using Platform::Display;
using Platform::Element;
using Platform::Label;
using Platform::PickingMode;
using Command = MobileControls::Command;

// Indexed by the numeric value of the command, so the order must follow the enum. A missing entry
// still compiles and leaves an empty name at the end. The menu entries take their element names
// from here.
constexpr std::array<std::string_view, MobileControls::CommandCount> CommandNames{
    "Chat",     "Inventory",   "Character",     "Skills",  "Quests", "Emotions",       "Whisper", "Friends",
    "HpPotion", "SpPotion",    "PotionOptions", "Pvp",     "Pickup", "Options",        "Guild",   "Switchbot",
    "Gifts",    "PlayerShops", "PremiumShop",   "Alchemy", "Reset",  "ChangeCharacter"};

// A button that runs one command: a quick link (name after the prefix, label, icon) or a dock button (name, title,
// art).
struct Shortcut {
  std::string_view name;
  // Passed through GameText::T, for the tooltip and, on a dock button, for the caption as well.
  std::string_view title;
  // A quick link wraps this into a class, so "helmet" gives "touch-helmet-icon"; a dock button
  // uses it whole as a class.
  std::string_view art;
  Command command;
};
constexpr std::array<Shortcut, 6> QuickLinks{{
    {"character", "Personaj", "helmet", Command::Character},
    {"skills", "Competențe", "weapons", Command::Skills},
    {"inventory", "Inventar", "chest", Command::Inventory},
    {"quests", "Misiuni", "quests", Command::Quests},
    {"whisper", "Mesaje private", "chat", Command::Whisper},
    {"contacts", "Prieteni", "contacts", Command::Friends},
}};

constexpr std::array<Shortcut, 5> Dock{{
    {MobileControls::SuppliesName, "Inventar", "touch-dock-inventory", Command::Inventory},
    {"touch-side-skills", "Competențe", "touch-dock-skills", Command::Skills},
    {"touch-emotions", "Emoții", "touch-dock-emotions", Command::Emotions},
    {"touch-pickup", "Ridică", "touch-dock-pickup", Command::Pickup},
    {"touch-chat", "Chat", "touch-dock-chat", Command::Chat},
}};

struct Potion {
  // Serves both as the element name and as a style class of the button.
  std::string_view name;
  std::string_view tooltip;
  Command command;
  std::string_view captionName;
  std::string_view caption;
  std::string_view countName;
};
constexpr std::array<Potion, 2> Potions{{
    {MobileControls::HpPotionName, "Licoare de PV", Command::HpPotion, "touch-hp-caption", "PV",
     MobileControls::HpCountName},
    {MobileControls::SpPotionName, "Licoare de PM", Command::SpPotion, "touch-sp-caption", "PM",
     MobileControls::SpCountName},
}};

// Carries no element name, since that is derived from the command; listing a command twice would
// give two entries the same name.
struct MenuEntry {
  std::string_view title;
  Command command;
};
constexpr std::array<MenuEntry, 14> MenuEntries{{
    {"Personaj", Command::Character},
    {"Competențe", Command::Skills},
    {"Inventar", Command::Inventory},
    {"Misiuni", Command::Quests},
    {"Prieteni", Command::Friends},
    {"Mesaje private", Command::Whisper},
    {"Breaslă", Command::Guild},
    {"Mod PvP", Command::Pvp},
    {"Schimbă bonusuri", Command::Switchbot},
    {"Cadouri", Command::Gifts},
    {"Magazinele mele", Command::PlayerShops},
    {"Alchimie", Command::Alchemy},
    {"Setări", Command::Options},
    {"Revino la start", Command::Reset},
}};
// Kept out of the table because this entry is made between the two adopted document toggles.
constexpr std::string_view ChangeCharacterTitle = "Schimbă personajul";

// Document windows that join the safe area at construction, and those that join it on every world entry (the
// later ones may be created by panels in between).
constexpr std::array<std::string_view, 9> EarlyWindows{MobileControls::MapToggleName,
                                                       "picker",
                                                       MobileControls::OnlineToggleName,
                                                       "online-panel",
                                                       MobileControls::PlayerHealthName,
                                                       "target-board",
                                                       "skill-panel",
                                                       "quest-dialog",
                                                       "restart-dialog"};
constexpr std::array<std::string_view, 9> LateWindows{"inventory-window", "character-window",    "quest-journal",
                                                      "quest-confirm",    "quest-letter-holder", "game-chat",
                                                      "chat-history",     "whisper-window",      "whisper-contacts"};

constexpr std::string_view MenuEntryClass = "touch-menu-entry";
constexpr std::string_view MapsTitle = "Hărți";
constexpr std::string_view TouchHint =
    "Joystick pentru deplasare · Atinge lumea pentru a selecta · Glisează pentru cameră · Două degete pentru zoom";

// Joins the prefix and the lower-case command name, so ChangeCharacter ends in "changecharacter".
// EntryShown compares against the same result, so both must be built here.
std::string MenuEntryName(Command command) {
  std::string name(MobileControls::MenuEntryPrefix);
  for (char c : MobileControls::CommandName(command)) {
    // std::tolower is undefined for negative values other than EOF, which a plain char may hold,
    // hence the detour through unsigned char.
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// Outside the world only the entry that returns to the start shows.
bool EntryShown(std::string_view name, bool inWorld) {
  return name == MenuEntryName(Command::Reset) ? !inWorld : inWorld;
}

// Splits at spaces and skips empty pieces. For "touch-attack touch-disc" the first pass takes
// characters 0 to 11, and the second starts at 13, finds no further space and takes the rest up to
// 23.
void AddClasses(Element& element, std::string_view classes) {
  size_t at = 0;
  while (at < classes.size()) {
    const size_t end = std::min(classes.find(' ', at), classes.size());
    if (end > at) element.AddClass(classes.substr(at, end - at));
    at = end + 1;
  }
}

void SetDisplayed(Element* element, bool shown) {
  if (element != nullptr) element->InlineStyle().display = shown ? Display::Flex : Display::None;
}

Platform::Touchscreen& Touches() { return Platform::Runtime::Current().Get<Platform::InputSystem>().Touches(); }

}  // namespace

// A value outside the enum's range gives an empty name instead of reading past the table.
std::string_view MobileControls::CommandName(Command command) {
  const auto index = static_cast<int32_t>(command);
  return index >= 0 && index < CommandCount ? CommandNames[static_cast<size_t>(index)] : std::string_view{};
}

MobileControls::MobileControls(Element& root, WorldBlockTest blocksWorld, CommandSink command)
    : root_(&root), blocksWorld_(std::move(blocksWorld)), command_(std::move(command)) {
  auto frameRate = std::make_unique<Label>(std::string(NoFrameRate));
  frameRate->SetName("touch-frame-rate");
  frameRate->SetPicking(PickingMode::Ignore);
  // Keeps access to the label after its ownership moves on to DecoratePlayerHealth. SetWorld below
  // already writes the label's text, before it has a parent.
  frameRate_ = frameRate.get();

  root.AddClass(MobileModeClass);
  Element& safe = MakeElement(root, std::string(SafeName), SafeName, PickingMode::Ignore);
  safe_ = &safe;
  BuildShortcuts(safe);
  // Must exist before BuildDock, since each dock button is added to it without a null test.
  side_ = &MakeElement(safe, std::string(SideName), SideName, PickingMode::Ignore);
  BuildStickAndAttack(safe);
  BuildDock();
  premiumShop_ = &MakeButton(safe, "touch-premium-shop", "Magazin de diamante", "touch-diamond-icon",
                             [this] { Run(Command::PremiumShop); });
  BuildPotions(safe);
  BuildMenu(safe);

  // Applied once the controls exist, so that they start in the state for outside the world. Menu
  // entries made after this point have to take that state themselves.
  SetWorld(false);
  for (std::string_view name : EarlyWindows) MoveWindow(name);
  AdoptDocumentToggles();
  DecoratePlayerHealth(std::move(frameRate));
  SetHints();

  Touches().EnableTracking();
  // Remembers that tracking was enabled, so that Dispose pairs it with exactly one disable.
  tracking_ = true;
}

MobileControls::~MobileControls() { Dispose(); }

// The click handlers capture this object, so their hooks are cleared first. A second call, such as
// the destructor's after an explicit one, finds tracking_ false and stops, and with the runtime
// already gone there is no input system left to tell.
void MobileControls::Dispose() {
  hooks_.Clear();
  if (!tracking_) return;
  tracking_ = false;
  if (Platform::Runtime::Exists()) Touches().DisableTracking();
}

// Construction ------------------------------------------------------------------------------------------------

template <class T>
T* MobileControls::Required(std::string_view name) {
  // A missing element is logged and returned as null, so callers must test the result and go on
  // without it.
  T* found = root_ ? root_->Find<T>(name) : nullptr;
  if (found == nullptr) {
    Platform::Log::Warning(fmt::format("The touch controls found no \"{}\" in the UI document; it is left out", name));
  }
  return found;
}

Element& MobileControls::MakeElement(Element& parent, std::string name, std::string_view classes, PickingMode picking) {
  Element& element = parent.Add<Element>(std::move(name));
  AddClasses(element, classes);
  element.SetPicking(picking);
  return element;
}

// The icon ignores picking, so a press on it reaches the button. The hook is kept in hooks_, which
// ties the handler's life to these controls rather than to the button.
Button& MobileControls::MakeButton(Element& parent, std::string name, std::string_view tooltip,
                                   std::string_view iconClasses, std::function<void()> click) {
  Button& button = parent.Add<Button>();
  button.SetName(std::move(name));
  button.SetTooltip(GameText::T(tooltip));
  button.AddClass("touch-disc");
  button.AddClass("touch-shortcut");
  Element& icon = MakeElement(button, {}, "touch-shortcut-icon", PickingMode::Ignore);
  AddClasses(icon, iconClasses);
  hooks_ += button.OnClick(std::move(click));
  return button;
}

Button& MobileControls::MakeDockButton(std::string name, std::string_view title, std::string_view art,
                                       Command command) {
  Button& button = MakeButton(*side_, std::move(name), title, fmt::format("touch-dock-art {}", art),
                              [this, command] { Run(command); });
  Label& caption = button.Add<Label>(GameText::T(title));
  caption.SetPicking(PickingMode::Ignore);
  caption.AddClass("touch-dock-caption");
  return button;
}

void MobileControls::BuildShortcuts(Element& safe) {
  Element& shortcuts = MakeElement(safe, "touch-shortcuts", "touch-shortcuts", PickingMode::Ignore);
  shortcuts_ = &shortcuts;
  MakeButton(shortcuts, "touch-collapse", "Restrânge accesul rapid", "touch-chevron-icon", [this] {
    // Only toggles a class; unlike a command button it leaves the menu and the held gestures
    // alone.
    if (Element* s = shortcuts_.Get()) s->ToggleClass(CollapsedClass);
  });
  Element& links = MakeElement(shortcuts, "touch-quick-links", "touch-quick-links", PickingMode::Ignore);
  quickLinks_ = &links;
  for (const Shortcut& link : QuickLinks) {
    // The command is copied into the handler, so the handler does not depend on the loop variable.
    MakeButton(links, fmt::format("{}{}", QuickLinkPrefix, link.name), link.title,
               fmt::format("touch-{}-icon", link.art), [this, command = link.command] { Run(command); });
  }
  MakeButton(shortcuts, "touch-menu-button", "Comenzi și ferestre", "touch-menu-icon", [this] { ToggleMenu(); });
}

void MobileControls::BuildStickAndAttack(Element& safe) {
  // The stick and the attack button are plain elements that accept picking, because BeginControl
  // compares the picked element with them directly; they have no click handler.
  Element& stick = MakeElement(safe, std::string(StickName), StickName, PickingMode::Position);
  stick.SetTooltip(GameText::T("Deplasare"));
  stick_ = &stick;
  knob_ = &MakeElement(stick, "touch-stick-knob", "touch-stick-knob", PickingMode::Ignore);
  Element& combat = MakeElement(safe, "touch-combat", "touch-combat", PickingMode::Ignore);
  Element& attack = MakeElement(combat, std::string(AttackName), "touch-attack touch-disc", PickingMode::Position);
  attack.SetTooltip(GameText::T("Atac de bază"));
  attack_ = &attack;
  DecorateQuickbar(combat);
}

void MobileControls::DecorateQuickbar(Element& combat) {
  Element* quickbar = Required(QuickbarName);
  // Adopting an element that contains the combat group would make the tree circular, so it is left
  // where it is and quickbar_ stays unset.
  if (quickbar == nullptr || quickbar->Contains(&combat)) return;
  quickbar_ = quickbar;
  combat.Adopt(*quickbar);
  quickbar->SetPicking(PickingMode::Ignore);
  // Covers the buttons present at this moment: each loses its text, is marked empty and gets a
  // lock overlay. Slots added later would need the same treatment.
  for (Button* slot : quickbar->Query<Button>()) {
    slot->SetText({});
    slot->AddClass(EmptySlotClass);
    MakeElement(*slot, {}, LockClass, PickingMode::Ignore);
  }
}

void MobileControls::BuildDock() {
  for (const Shortcut& entry : Dock) {
    Button& button = MakeDockButton(std::string(entry.name), entry.title, entry.art, entry.command);
    // These two are kept individually because SetWorld switches their display one by one, apart
    // from the dock that holds them.
    if (entry.command == Command::Pickup) pickup_ = &button;
    if (entry.command == Command::Chat) chat_ = &button;
  }
}

void MobileControls::BuildPotions(Element& safe) {
  Element& potions = MakeElement(safe, "touch-potions", "touch-potions", PickingMode::Ignore);
  potions_ = &potions;
  for (const Potion& potion : Potions) {
    Button& button = MakeButton(potions, std::string(potion.name), potion.tooltip, "touch-potion-icon",
                                [this, command = potion.command] { Run(command); });
    // The name doubles as a class, which lets the style sheet tell the two potions apart although
    // they share the same icon class.
    button.AddClass(potion.name);
    Label& caption = button.Add<Label>(GameText::T(potion.caption));
    caption.SetName(std::string(potion.captionName));
    caption.AddClass("touch-potion-caption");
    caption.SetPicking(PickingMode::Ignore);
    MakeElement(button, {}, "touch-potion-status", PickingMode::Ignore);
    Label& count = button.Add<Label>("0");
    count.SetName(std::string(potion.countName));
    count.AddClass("touch-potion-count");
    count.SetPicking(PickingMode::Ignore);
  }
  // Made without MakeButton, so it has no icon or disc classes and must register its own click
  // hook.
  Button& options = potions.Add<Button>(GameText::T("Auto"));
  options.SetName("touch-potions-options");
  options.SetTooltip(GameText::T("Setează licorile automate"));
  hooks_ += options.OnClick([this] { Run(Command::PotionOptions); });
}

void MobileControls::BuildMenu(Element& safe) {
  // The board itself accepts picking, so a point between two entries picks the menu and not what
  // lies behind it.
  Element& menu = MakeElement(safe, "touch-menu", "touch-menu original-board", PickingMode::Position);
  menu_ = &menu;
  auto& list = menu.Add<Platform::ScrollView>();
  list.SetName("touch-menu-entries");
  list.AddClass("social-list");
  list.SetHorizontalScroller(Platform::ScrollerShown::Never);
  // Set before the loop, because MakeMenuEntry uses it without a null test.
  menuList_ = &list;
  for (const MenuEntry& entry : MenuEntries) MakeMenuEntry(entry.title, entry.command);
}

Button& MobileControls::MakeMenuEntry(std::string_view title, Command command) {
  Button& entry = menuList_->Add<Button>(GameText::T(title));
  entry.SetName(MenuEntryName(command));
  entry.AddClass(MenuEntryClass);
  hooks_ += entry.OnClick([this, command] { Run(command); });
  return entry;
}

// A missing window is skipped without a warning, since the late ones may not exist yet and are
// looked up again on the next world entry. A window that contains the safe container cannot be
// moved into it and stays in place.
void MobileControls::MoveWindow(std::string_view name) {
  Element* safe = safe_.Get();
  Element* window = root_ ? root_->Find(name) : nullptr;
  if (safe == nullptr || window == nullptr || window->Contains(safe)) return;
  safe->Adopt(*window);
}

void MobileControls::AdoptDocumentToggles() {
  Button* mapToggle = Required<Button>(MapToggleName);
  Button* onlineToggle = Required<Button>(OnlineToggleName);
  // The order of these steps is the order in which the entries are handed to the list: map toggle,
  // change of character, online toggle.
  AdoptMenuEntry(mapToggle);
  // Made after the world state was first applied, so it takes that state itself.
  Button& change = MakeMenuEntry(ChangeCharacterTitle, Command::ChangeCharacter);
  SetDisplayed(&change, EntryShown(change.Name(), inWorld_));
  AdoptMenuEntry(onlineToggle);
}

// The button keeps whatever click handling it already has; the hook added here only closes the
// menu. It does not pass through Run, so no command is sent.
void MobileControls::AdoptMenuEntry(Button* button) {
  Platform::ScrollView* list = menuList_.Get();
  if (button == nullptr || list == nullptr || button->Contains(list)) return;
  button->AddClass(MenuEntryClass);
  hooks_ += button->OnClick([this] { ShowMenu(false, false); });
  list->Adopt(*button);
}

void MobileControls::DecoratePlayerHealth(std::unique_ptr<Label> frameRate) {
  Element* health = Required(PlayerHealthName);
  if (health == nullptr) {
    // Without a health display the label has no parent to own it, so it is kept here. frameRate_
    // then still points to a live label that is simply not shown.
    looseFrameRate_ = std::move(frameRate);
    return;
  }
  // Sent to the back so that it lies behind the children the health display already had.
  MakeElement(*health, "touch-vitals-backplate", "touch-vitals-backplate", PickingMode::Ignore).SendToBack();
  health->Insert(std::move(frameRate));
  Element& portrait = MakeElement(*health, {}, PortraitClass, PickingMode::Ignore);
  MakeElement(portrait, {}, "touch-portrait-frame", PickingMode::Position);
  Label& level = portrait.Add<Label>();
  level.SetName(std::string(PlayerLevelName));
  level.SetPicking(PickingMode::Ignore);
}

void MobileControls::SetHints() {
  // Looked up without Required, because AdoptDocumentToggles has already warned if this toggle is
  // missing.
  if (Button* toggle = root_ ? root_->Find<Button>(MapToggleName) : nullptr) toggle->SetText(GameText::T(MapsTitle));
  if (auto* hint = Required<Label>(HintName)) hint->SetText(GameText::T(TouchHint));
}

// World state and commands ------------------------------------------------------------------------------------

void MobileControls::Run(Command command) {
  // The menu and the gestures are settled before the sink runs, so a window it opens does not
  // start with the stick still held. Outside the world only Command::Reset is passed on: a Chat
  // command there closes the menu and ends. The Reset() call below is the gesture reset, not that
  // command.
  ShowMenu(false, false);
  Reset();
  if ((command == Command::Reset || inWorld_) && command_) command_(command);
}

void MobileControls::ShowMenu(bool shown, bool immediate) {
  Element* menu = menu_.Get();
  if (menu == nullptr) return;
  if (shown) menu->BringToFront();
  // Read tests this class and gives no input while it is set, so it changes at once even when the
  // panel's motion takes time.
  menu->EnableClass(MenuOpenClass, shown);
  MobilePanelMotion::Set(menu, shown, immediate);
}

void MobileControls::ToggleMenu() {
  // Fingers held while the menu opens would otherwise keep the stick or the attack button pressed
  // behind it.
  Reset();
  ShowMenu(!MobilePanelMotion::IsOpen(menu_.Get()), false);
}

// Can be called again with the same value; each call restarts the frame-rate reading, drops held
// gestures and closes the menu without motion.
void MobileControls::SetWorld(bool active) {
  inWorld_ = active;
  ResetFrameRate();
  Reset();
  ShowMenu(false, true);
  // The casts give the list a single element type, which the loop needs to deduce it; null
  // references are skipped by SetDisplayed.
  for (Element* element : {safe_.Get(), static_cast<Element*>(chat_.Get()), static_cast<Element*>(pickup_.Get()),
                           static_cast<Element*>(premiumShop_.Get()), side_.Get(), potions_.Get()}) {
    SetDisplayed(element, active);
  }
  if (Element* links = quickLinks_.Get()) links->SetEnabled(active);
  if (Platform::ScrollView* list = menuList_.Get()) {
    for (Element* entry : list->Children()) {
      // Adopted buttons whose names lack the prefix keep their own display state.
      if (entry->Name().starts_with(MenuEntryPrefix)) SetDisplayed(entry, EntryShown(entry->Name(), active));
    }
  }
  if (Element* quickbar = quickbar_.Get()) {
    // Its own display stays on in both states, so outside the world it is disabled and hidden only
    // through its container.
    SetDisplayed(quickbar, true);
    quickbar->SetEnabled(active);
  }
  if (active) {
    for (std::string_view name : LateWindows) MoveWindow(name);
  }
}

// A container counts only through what lies inside it, so a hit on the bare area between two
// potion buttons is not a control. The menu's contents count only while it is open.
bool MobileControls::Contains(const Element* element) const {
  if (element == nullptr) return false;
  if (element == stick_.Get() || element == attack_.Get() || element == pickup_.Get() ||
      element == premiumShop_.Get()) {
    return true;
  }
  const auto below = [element](const Platform::Ref<Element>& container) {
    const Element* c = container.Get();
    return c != nullptr && c != element && c->Contains(element);
  };
  if (below(shortcuts_) || below(side_) || below(potions_) || below(quickbar_)) return true;
  return below(menu_) && MobilePanelMotion::IsOpen(menu_.Get());
}

}  // namespace Kelvox::World
