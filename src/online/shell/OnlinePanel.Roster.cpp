// The rosters: on touch the empire choice, the character selection with its stage, the creation and deletion
// forms and the delayed entry; on desktop a plain list of characters. Both ask CanPlay before a start.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "content/GameText.h"
#include "online/shell/FrontElements.h"
#include "online/shell/OnlinePanel.h"
#include "protocol/OnlineWorldTravel.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/core/Vec2Int.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "world/PlayableWarriorProfile.h"
#include "world/WorldMap.h"

namespace Kelvox::Network {

namespace {

using Platform::Element;
using namespace FrontElements;

// The touch roster is rebuilt whole on every change: a new list or a click updates the selected
// slot, the empire state or the open form, and the elements are then made again from that state.
// Requests to the session first disable the roster, and the next rebuild enables it again.
// Starting a character on touch waits in a routine, which a rebuild, a form or a reset cancels.
// The status label and the preview's view are moved between parents, so they must be taken out
// before the roster is emptied. The desktop list shares the clearing step and the start check but
// selects at once.
constexpr std::string_view EmpireSavedMessage = "Imperiul a fost salvat.";
constexpr std::string_view ShowRosterClass = "front-show-roster";
constexpr std::string_view ActiveTabClass = "front-tab-active";
constexpr std::string_view FormFieldName = "roster-form-value";
constexpr std::string_view FormConfirmName = "roster-form-confirm";
constexpr float RosterNameMargin = 4;

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlphanumeric(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Accepts null, so callers can pass a reference that may be empty. Showing sets the inline display
// to Flex whatever it was before.
void Hide(Element* element, bool hidden) {
  if (element != nullptr) element->InlineStyle().display = hidden ? Platform::Display::None : Platform::Display::Flex;
}

void Divider(Element& parent) { Plain(parent, "front-divider", ""); }

}  // namespace

// ---- Rules ----

std::string OnlinePanel::RaceName(int race) {
  // The range check comes before the cast to size_t, since a negative race would turn into a huge
  // index.
  if (race < 0 || race >= static_cast<int>(RaceNames.size())) return GameText::T("Clasă necunoscută");
  return GameText::T(RaceNames[static_cast<size_t>(race)]);
}

bool OnlinePanel::ValidCharacterName(std::string_view name) {
  // The size is in bytes, which equals the number of characters here because only ASCII letters
  // and digits pass. A name with a diacritic or a space is refused.
  return name.size() >= NameMinimum && name.size() <= NameLimit && std::ranges::all_of(name, IsAsciiAlphanumeric);
}

bool OnlinePanel::ValidDeletionCode(std::string_view code) {
  // The length test also rules out the empty string, which all_of alone would accept.
  return code.size() == DeletionCodeLength && std::ranges::all_of(code, IsAsciiDigit);
}

bool OnlinePanel::CanPlay(const Character& character) {
  if (!World::PlayableWarriorProfile::IsAvailable(character.Race)) return false;
  // Either route is enough: the position lies on the loaded map, or the travel lookup knows a
  // destination for it. The travel lookup runs only when the map does not accept the position.
  return PlayableOnMap(character) || OnlineWorldTravel::Find(Platform::Vec2Int{character.X, character.Y}).has_value();
}

bool OnlinePanel::PlayableOnMap(const Character& character) {
  if (map_ == nullptr) return false;
  try {
    const Platform::Vec3 point = map_->ToWorld(Platform::Vec2Int{character.X, character.Y});
    float height = 0;
    // Only the success of the lookup matters, and the height itself is dropped.
    return map_->TryGetHeight(point, height);
  } catch (const Platform::Error& error) {
    // Only invalid map data counts as "not playable"; other errors go on to the caller.
    if (error.Kind() != Platform::ErrorKind::InvalidData) throw;
    // A broken map mask makes every character unplayable here; say so once, not per row and frame.
    if (!mapErrorWarned_) {
      mapErrorWarned_ = true;
      Platform::Log::Warning(fmt::format("The scene's map cannot be read ({}); its characters cannot be started.",
                                         error.TypeName()));
    }
    return false;
  }
}

const Character* OnlinePanel::CharacterInSlot(uint8_t slot) const {
  if (!mobileRoster_) return nullptr;
  // The result points into the shared list, so it must not be kept past a change of mobileRoster_.
  // That is why the button handlers look the character up again on each click.
  const auto found = std::ranges::find(*mobileRoster_, slot, &Character::Slot);
  return found == mobileRoster_->end() ? nullptr : &*found;
}

// ---- Touch roster ----

void OnlinePanel::ShowMobileRoster(const KelvoChannel::CharacterList& characters, uint8_t empire,
                                   const std::string& message) {
  // A rebuild can change the selection, so an entry still waiting for the earlier one must not go
  // through.
  CancelRosterEntry();
  // Rebuilds pass through here as well; the flag keeps them from starting the music again.
  if (!rosterShown_) PlayMusic(RosterMusic);
  rosterShown_ = true;
  rosterForm_.reset();
  mobileEmpire_ = empire;
  // A null list becomes an empty one, so the builders below can dereference mobileRoster_ without
  // a check.
  mobileRoster_ = characters ? characters : std::make_shared<const std::vector<Character>>();
  const bool hasCharacters = !mobileRoster_->empty();
  // Existing characters prove that the empire is settled. Without them it counts as chosen only if
  // a choice was pending and the message is exactly the saved one, compared before translation.
  // With any other answer the pending flag drops and the empire choice is shown again.
  if (hasCharacters || (mobileEmpirePending_ && message == EmpireSavedMessage)) mobileEmpireChosen_ = true;
  mobileEmpirePending_ = false;

  bool defaultJustMade = false;
  // A selected slot is kept while it holds a character, or while the whole roster is empty.
  // Otherwise the lowest occupied slot is taken: with characters in 1 and 3 and slot 2 selected,
  // the selection moves to 1. An empty roster with no selection gets slot 0.
  if (!selectedSlot_ || (hasCharacters && CharacterInSlot(*selectedSlot_) == nullptr)) {
    uint8_t lowest = 0;
    if (hasCharacters) lowest = std::ranges::min(*mobileRoster_, {}, &Character::Slot).Slot;
    selectedSlot_ = lowest;
    defaultJustMade = true;
  }

  Hide(frontLogin_.Get(), true);
  if (panel_) panel_->AddClass(ShowRosterClass);
  if (!roster_) return;
  Hide(roster_.Get(), false);
  ClearRoster();
  if (mobileEmpireChosen_) {
    BuildCharacterSelection(defaultJustMade);
    // The selection animation plays here only when the default was just made; a click on a slot
    // plays it from SelectRosterSlot, and other rebuilds leave it alone.
    if (defaultJustMade && hasCharacters) PlayPreviewSelection(0);
  } else {
    ReleaseRosterPreview();
    BuildEmpireSelection();
  }
  AddRosterFooter(message);
}

void OnlinePanel::ClearRoster() {
  if (!roster_) return;
  // The hooks belong to elements that are about to go, so they are dropped first.
  rosterHooks_.Clear();
  // The status label and the preview's view may sit in what goes; both outlive the roster's contents.
  if (document_) {
    if (status_ && roster_->Contains(status_.Get())) document_->Adopt(*status_);
    if (rosterPreview_ && roster_->Contains(&rosterPreview_->View())) document_->Adopt(rosterPreview_->View());
  }
  roster_->Clear();
  // Undoes the lock set by BusyRoster or by a desktop start, so the new contents can be used.
  roster_->SetEnabled(true);
}

// The empty message makes the footer fall back to its usual text. The list passed in is the member
// itself, so the assignment in ShowMobileRoster changes nothing unless it is null.
void OnlinePanel::RebuildMobileRoster() { ShowMobileRoster(mobileRoster_, mobileEmpire_, ""); }

void OnlinePanel::BuildEmpireSelection() {
  Element& card = Plain(*roster_, "", "front-empire-card");
  Caption(card, GameText::T("Alege imperiul"), "front-roster-heading");
  Divider(card);
  Caption(card, GameText::T("Aici începe povestea primului tău personaj."), "front-empire-note");
  Element& options = Plain(card, "", "front-empire-options");
  for (uint8_t empire = 1; empire <= 3; ++empire) {
    auto& choice = options.Add<Platform::Button>();
    choice.SetName(fmt::format("roster-empire-{}", empire));
    choice.AddClass("front-empire-choice");
    Element& flag = Plain(choice, "", "front-empire-flag");
    Textured(flag, fmt::format("KelvoxCharacter/empire_flag_{}", empire));
    Caption(choice, std::string(EmpireNames[empire]), "front-empire-name");
    rosterHooks_ += choice.OnClick([this, empire] {
      if (!session_) return;
      // Set before the request goes out, because the roster that answers is accepted as a saved
      // choice only while this flag is on.
      mobileEmpirePending_ = true;
      BusyRoster(GameText::T("Se salvează imperiul…"));
      session_->ChooseEmpire(empire);
    });
  }
}

void OnlinePanel::BuildCharacterSelection(bool /*defaultJustMade*/) {
  Caption(*roster_, GameText::T("Alege personajul"), "front-roster-caption");
  Element& left = Plain(*roster_, "", "front-roster-left");
  BuildSlotList(left);

  const Character* selected = selectedSlot_ ? CharacterInSlot(*selectedSlot_) : nullptr;
  Element& stage = Plain(*roster_, "front-stage", "front-character-stage");
  if (selected == nullptr) {
    ReleaseRosterPreview();
    // An empty slot and a race without a model both release the preview, so the view of the
    // character selected before does not stay alive behind the caption.
    Caption(stage, GameText::T("Povestea ta începe aici"), "front-stage-caption");
  } else if (World::PlayableWarriorProfile::IsAvailable(selected->Race)) {
    ShowRosterPreview(stage, selected->Race, selected->Armor, selected->Hair);
  } else {
    ReleaseRosterPreview();
    Caption(stage, GameText::T("Model indisponibil"), "front-stage-caption");
  }

  Element& right = Plain(*roster_, "", "front-roster-right");
  BuildCharacterDetails(right, selected);

  Platform::Button& start = FrontButton(*roster_, "START JOC", "roster-start", [this] {
    if (!selectedSlot_) return;
    // The character is looked up at the time of the click, not captured, since a pointer taken now
    // could outlive the list.
    if (const Character* character = CharacterInSlot(*selectedSlot_)) StartSelectedCharacter(*character);
  }, true);
  // StartSelectedCharacter makes the same check again; this one only decides how the button looks
  // and whether it can be pressed.
  start.SetEnabled(selected != nullptr && CanPlay(*selected));

  Element& actions = Plain(*roster_, "", "front-actions");
  const std::string deleteName =
      selected != nullptr ? fmt::format("roster-delete-{}", selected->Slot) : std::string("roster-delete-empty");
  Platform::Button& erase = FrontButton(actions, "ȘTERGE", deleteName, [this] {
    if (!selectedSlot_) return;
    if (const Character* character = CharacterInSlot(*selectedSlot_)) ShowRosterForm(character->Slot, character->Name);
  }, false);
  erase.SetEnabled(selected != nullptr);
  FrontButton(actions, "ÎNAPOI", "roster-back", [this] { ReturnFromRoster(); }, false);

  Element& nav = Plain(*roster_, "", "front-roster-nav");
  RosterArrow(nav, -1);
  std::optional<uint8_t> vacant;
  // Finds the lowest free slot: with 0 and 2 taken, the button creates in slot 1. If every slot is
  // taken, vacant stays empty and the button is disabled.
  for (uint8_t slot = 0; slot < SlotCount && !vacant; ++slot) {
    if (CharacterInSlot(slot) == nullptr) vacant = slot;
  }
  Platform::Button& create = FrontButton(nav, "CREEAZĂ PERSONAJ", "roster-create-next", [this, vacant] {
    if (vacant) ShowRosterForm(*vacant, std::nullopt);
  }, false);
  create.SetEnabled(vacant.has_value());
  RosterArrow(nav, +1);
}

void OnlinePanel::BuildSlotList(Element& left) {
  Divider(left);
  auto& list = left.Add<Platform::ScrollView>();
  list.SetName("front-slot-list");
  // The shared list is const and may be in any order, so a copy is sorted for display.
  std::vector<Character> ordered(mobileRoster_->begin(), mobileRoster_->end());
  std::ranges::sort(ordered, {}, &Character::Slot);
  for (const Character& character : ordered) {
    auto& button = list.Add<Platform::Button>();
    button.SetName(fmt::format("roster-select-{}", character.Slot));
    button.AddClass("front-slot");
    if (selectedSlot_ == character.Slot) button.AddClass("front-slot-active");
    const std::string_view emblem =
        character.Race > 7 ? std::string_view("icon_user_generated") : ClassEmblems[character.Race % 4];
    FrontIcon(button, emblem, "front-icon");
    RosterNameLabel(button, character.Name, "front-slot-name", 18, 13);
    Caption(button, GameText::F("{0} · Nivel {1}", RaceName(character.Race), character.Level), "front-slot-level");
    const uint8_t slot = character.Slot;
    rosterHooks_ += button.OnClick([this, slot] {
      PlayUiSound(SelectSound);
      SelectRosterSlot(slot);
    });
  }
  // Free slots follow all the characters, whatever their number. The label counts from one, so
  // slot 2 reads as place 3, while the handler keeps the slot's own number.
  for (uint8_t slot = 0; slot < SlotCount; ++slot) {
    if (CharacterInSlot(slot) != nullptr) continue;
    auto& button = list.Add<Platform::Button>();
    button.SetName(fmt::format("roster-create-{}", slot));
    button.AddClass("front-slot");
    button.AddClass("front-slot-vacant");
    FrontIcon(button, "icon_plus_generated", "front-icon");
    Caption(button, GameText::F("Loc liber {0}", slot + 1), "front-slot-level");
    rosterHooks_ += button.OnClick([this, slot] { ShowRosterForm(slot, std::nullopt); });
  }
}

void OnlinePanel::BuildCharacterDetails(Element& right, const Character* character) {
  RosterNameLabel(right, character != nullptr ? character->Name : GameText::T("Loc disponibil"),
                  "front-character-name", 24, 14);
  Caption(right,
          character == nullptr ? GameText::T("Creează un personaj")
                               : GameText::F("{0} · Nivel {1}", RaceName(character->Race), character->Level),
          "front-character-class");
  Divider(right);
  Element& stats = Plain(right, "", "front-stats");
  if (character == nullptr) {
    // The clamp keeps an empire number beyond the table from reading past its end; it shows the
    // last name instead.
    Caption(stats, std::string(EmpireNames[std::min<size_t>(mobileEmpire_, EmpireNames.size() - 1)]),
            "front-stats-title");
    Caption(stats, GameText::T("Alege o clasă și un nume pentru a intra în joc."), "front-stats-note");
    return;
  }
  Caption(stats, GameText::T("Atribute"), "front-stats-title");
  const auto attribute = [&stats](std::string_view symbol, std::string_view label, int value) {
    Element& row = Plain(stats, "front-stat-row", "");
    Caption(row, std::string(symbol), "front-stat-symbol");
    Caption(row, GameText::T(label), "front-stat-label");
    Caption(row, std::to_string(value), "front-stat-value");
  };
  attribute("STR", "Forță", character->Strength);
  attribute("VIT", "Vitalitate", character->Vitality);
  attribute("DEX", "Dexteritate", character->Dexterity);
  attribute("INT", "Inteligență", character->Intelligence);
}

Platform::Button& OnlinePanel::RosterArrow(Element& parent, int direction) {
  const bool next = direction > 0;
  auto& arrow = parent.Add<Platform::Button>();
  arrow.SetName(next ? "roster-next" : "roster-previous");
  arrow.AddClass("front-roster-arrow");
  arrow.SetTooltip(GameText::T(next ? "Personajul următor" : "Personajul anterior"));
  Element& icon = FrontIcon(arrow, "icon_arrow_generated", "front-icon");
  if (next) icon.AddClass("front-arrow-right");
  // With a single character there is nothing to step to.
  arrow.SetEnabled(mobileRoster_ && mobileRoster_->size() > 1);
  rosterHooks_ += arrow.OnClick([this, direction] { StepRosterSlot(direction); });
  return arrow;
}

void OnlinePanel::StepRosterSlot(int direction) {
  if (!mobileRoster_ || mobileRoster_->empty()) return;
  std::vector<uint8_t> slots;
  for (const Character& character : *mobileRoster_) slots.push_back(character.Slot);
  std::ranges::sort(slots);
  const auto found = selectedSlot_ ? std::ranges::find(slots, *selectedSlot_) : slots.end();
  // Stepping goes by position among the occupied slots, not by slot number, so gaps are skipped.
  const int index = found == slots.end() ? -1 : static_cast<int>(found - slots.begin());
  const int count = static_cast<int>(slots.size());
  // Adding count before the remainder keeps a step back from the first entry from going negative.
  // With slots 0, 2 and 3 and the first selected, -1 gives (0 - 1 + 3) % 3 = 2, which is slot 3.
  SelectRosterSlot(slots[static_cast<size_t>((index + direction + count) % count)]);
}

void OnlinePanel::SelectRosterSlot(uint8_t slot) {
  selectedSlot_ = slot;
  RebuildMobileRoster();
  // Must follow the rebuild, which is what creates or updates the preview for the new slot.
  PlayPreviewSelection(0);
}

Platform::Label& OnlinePanel::RosterNameLabel(Element& parent, const std::string& name, std::string_view style,
                                              float maximum, float minimum) {
  Platform::Label& label = Caption(parent, name, style);
  label.InlineStyle().fontSize = maximum;
  // The handler goes through this reference and checks it, since a geometry event may find the
  // label gone or out of its panel.
  Platform::Ref<Platform::Label> fitted = &label;
  rosterHooks_ += label.On<Platform::GeometryChangedEvent>([fitted, maximum, minimum](Platform::GeometryChangedEvent&) {
    Platform::Label* self = fitted.Get();
    if (self == nullptr || self->GetPanel() == nullptr) return;
    const float size = self->InlineStyle().fontSize.value_or(maximum);
    const float available = std::max(0.0f, self->ContentRect().width - RosterNameMargin);
    const float width = self->GetPanel()->MeasureText(self->Text(), size);
    // Nothing measured yet (an empty name, a label not laid out): keep the size rather than divide by it.
    if (!(width > 0) || !std::isfinite(width)) return;
    // Text width is taken as proportional to font size. At size 18, a name 120 wide with 100
    // available gives floor(100 * 18 / 120) = 15. The bounds win over the fit, so a very long name
    // stays at the minimum and may still be too wide.
    const float wanted = std::clamp(std::floor(available * size / width), minimum, maximum);
    // Changes smaller than one unit are ignored, so the new layout caused by a size change does
    // not keep setting off further changes.
    if (std::abs(wanted - size) >= 1) self->InlineStyle().fontSize = wanted;
  });
  return label;
}

void OnlinePanel::ShowRosterPreview(Element& stage, int race, uint16_t armor, uint16_t hair) {
  // The preview is made on first use and then reused for other characters until it is released.
  // The factory may return nothing, and the stage then stays without a model.
  if (!rosterPreview_) rosterPreview_ = previewFactory_();
  if (!rosterPreview_) return;
  rosterPreview_->Show(race & 0xFF, armor, hair);
  // The view moves into the new stage on each rebuild, after ClearRoster has parked it in the
  // document.
  stage.Adopt(rosterPreview_->View());
}

void OnlinePanel::PlayPreviewSelection(double finishWithin) {
  if (rosterPreview_) rosterPreview_->PlaySelection(finishWithin);
}

void OnlinePanel::ReleaseRosterPreview() {
  if (!rosterPreview_) return;
  // The member is emptied before Dispose runs, so code reached from there already sees no preview.
  std::unique_ptr<RosterPreview> released = std::move(rosterPreview_);
  released->Dispose();
}

void OnlinePanel::StartSelectedCharacter(const Character& character) {
  // A nonzero rosterEntry_ means that an entry is already waiting, so a second start is ignored.
  if (!session_ || rosterEntry_ != 0 || character.Name.empty() || !CanPlay(character)) return;
  if (roster_) {
    for (auto* button : roster_->Query<Platform::Button>()) button->SetEnabled(false);
  }
  SetStatus(GameText::T(LoadingCharacterText));
  // The animation is given the same time as the wait before entry, so that it can finish before
  // the character is selected.
  PlayPreviewSelection(RosterEntryDelay);
  // The routine gets its own copies of the slot, name and level, because the list that holds the
  // character may be replaced during the wait.
  rosterEntry_ = StartRoutine(EnterAfterDelay(sessionSerial_, character.Slot, character.Name, character.Level));
}

Platform::Routine OnlinePanel::EnterAfterDelay(uint64_t sessionSerial, uint8_t slot, std::string name,
                                               int32_t level) {
  co_await Platform::WaitRealtime{RosterEntryDelay};
  // The wait is over, so the handle is cleared at once and CancelRosterEntry no longer tries to
  // stop this routine.
  rosterEntry_ = 0;
  // A session may have closed, or another opened, during the wait. The serial tells the two apart,
  // so a slot picked in one session is not selected in the next.
  if (!session_ || sessionSerial_ != sessionSerial) co_return;
  selectedName_ = std::move(name);
  selectedLevel_ = level;
  session_->Select(slot);
}

void OnlinePanel::CancelRosterEntry() {
  if (rosterEntry_ == 0) return;
  // The handle is set to zero before StopRoutine is called, so a repeated cancel does nothing.
  StopRoutine(std::exchange(rosterEntry_, 0));
}

void OnlinePanel::ShowRosterForm(uint8_t slot, std::optional<std::string> deleteName) {
  CancelRosterEntry();
  ClearRoster();
  // The presence of a name decides between the two forms: with one, the form deletes that
  // character; without one, it creates in the given slot.
  const bool deletion = deleteName.has_value();
  rosterForm_ = RosterForm{.slot = slot, .deletion = deletion};
  if (!deletion) {
    // The stage stands before the form.
    Element& stage = Plain(*roster_, "front-create-stage", "front-character-stage");
    Caption(stage, "", "front-create-preview-title");
  }
  Element& form = Plain(*roster_, "", "front-roster-form");
  Caption(form, GameText::T(deletion ? "Șterge personajul" : "Creează un personaj"), "front-roster-heading");
  Divider(form);
  Caption(form,
          deletion ? GameText::F("{0} și progresul lui vor fi șterse.", *deleteName)
                   : GameText::F("Imperiul {0} · Locul {1}",
                                 EmpireNames[std::min<size_t>(mobileEmpire_, EmpireNames.size() - 1)], slot + 1),
          "front-empire-note");
  if (deletion) {
    // The deletion form has no stage, so the preview goes. The creation form keeps it for
    // RefreshCreationPreview to show again.
    ReleaseRosterPreview();
  } else {
    form.AddClass("front-create-controls");
    Caption(form, GameText::T("Clasă"), "front-field-label");
    Element& grid = Plain(form, "", "front-class-grid");
    for (int chosenClass = 0; chosenClass < 4; ++chosenClass) {
      auto& choice = grid.Add<Platform::Button>();
      choice.SetName(fmt::format("roster-class-{}", chosenClass));
      choice.AddClass("front-class-choice");
      FrontIcon(choice, ClassEmblems[static_cast<size_t>(chosenClass)], "front-icon");
      Caption(choice, RaceName(chosenClass), "front-class-name");
      rosterHooks_ += choice.OnClick([this, chosenClass] {
        if (!rosterForm_) return;
        // The choice is kept in rosterForm_, not in the buttons. The refresh then marks the active
        // button and updates the model from it.
        rosterForm_->chosenClass = chosenClass;
        RefreshCreationPreview();
      });
    }
    Caption(form, GameText::T("Sex"), "front-field-label");
    Element& sexes = WithClass(Plain(form, "", "front-actions"), "front-create-sex");
    for (const bool female : {false, true}) {
      FrontButton(sexes, female ? "Feminin" : "Masculin", female ? "roster-sex-female" : "roster-sex-male",
                  [this, female] {
                    if (!rosterForm_) return;
                    rosterForm_->female = female;
                    RefreshCreationPreview();
                  },
                  false);
    }
  }

  auto& field = form.Add<Platform::TextField>();
  field.SetName(std::string(FormFieldName));
  if (deletion) {
    field.SetMaxLength(DeletionCodeLength);
    field.SetPassword(true, U'*');
    field.SetKeyboard(Platform::TouchKeyboard::NumberPad);
  } else {
    field.SetMaxLength(NameLimit);
    field.SetKeyboard(Platform::TouchKeyboard::Ascii);
  }
  FieldRow(form, GameText::T(deletion ? "Cod de ștergere (7 cifre)" : "Nume · 2–24 de litere sau cifre"), field,
           std::string(FrontArt) + (deletion ? "icon_key_generated" : "icon_user_generated"), false);

  Element& actions = Plain(form, "", "front-actions");
  FrontButton(actions, "ÎNAPOI", "roster-form-cancel", [this] { RebuildMobileRoster(); }, false);
  Platform::Button& confirm = FrontButton(actions, deletion ? "ȘTERGE PERSONAJUL" : "CREEAZĂ", FormConfirmName,
                                          [this] { ConfirmRosterForm(); }, true);
  // An empty field is not valid, so confirming starts disabled and follows each change of the
  // text.
  confirm.SetEnabled(false);
  Platform::Ref<Platform::Button> confirmRef = &confirm;
  rosterHooks_ += field.On<Platform::ChangeEvent<std::string>>([confirmRef, deletion](auto& change) {
    if (confirmRef) confirmRef->SetEnabled(deletion ? ValidDeletionCode(change.newValue)
                                                   : ValidCharacterName(change.newValue));
  });
  // Comes after the class and sex buttons and the stage are in place, because the refresh finds
  // them by name in the roster.
  if (!deletion) RefreshCreationPreview();
  AddRosterFooter("");
}

void OnlinePanel::RefreshCreationPreview() {
  if (!rosterForm_ || rosterForm_->deletion || !roster_) return;
  RosterForm& form = *rosterForm_;
  const auto raceOf = [](int chosenClass, bool female) {
    return static_cast<int>((female ? FemaleClassRaces : MaleClassRaces)[static_cast<size_t>(chosenClass)]);
  };
  // The race comes from two tables, one for each sex, both indexed by class, so changing either
  // choice can change the race.
  const int race = raceOf(form.chosenClass, form.female);
  for (int chosenClass = 0; chosenClass < 4; ++chosenClass) {
    if (auto* button = roster_->Find<Platform::Button>(fmt::format("roster-class-{}", chosenClass))) {
      button->EnableClass(ActiveTabClass, chosenClass == form.chosenClass);
      // Each class is tested with the sex chosen now, and below each sex with the class chosen
      // now. A button is therefore enabled only if pressing it leads to an available race.
      button->SetEnabled(World::PlayableWarriorProfile::IsAvailable(raceOf(chosenClass, form.female)));
    }
  }
  for (const bool female : {false, true}) {
    if (auto* button = roster_->Find<Platform::Button>(female ? "roster-sex-female" : "roster-sex-male")) {
      button->EnableClass(ActiveTabClass, female == form.female);
      button->SetEnabled(World::PlayableWarriorProfile::IsAvailable(raceOf(form.chosenClass, female)));
    }
  }
  Element* stage = roster_->Find("front-character-stage");
  if (stage == nullptr) return;
  for (auto* label : stage->Query<Platform::Label>()) {
    if (label->HasClass("front-create-preview-title")) {
      label->SetText(RaceName(race) + " · " + GameText::T(form.female ? "Feminin" : "Masculin"));
    }
  }
  ShowRosterPreview(*stage, race, 0, 0);
}

void OnlinePanel::ConfirmRosterForm() {
  if (!rosterForm_ || !session_ || !roster_) return;
  auto* field = roster_->Find<Platform::TextField>(FormFieldName);
  if (field == nullptr) return;
  // Works on a copy, so the values stay fixed even if the calls below replace or close the form.
  const RosterForm form = *rosterForm_;
  if (form.deletion) {
    // The text is checked again here, so the request does not depend on the button's state alone.
    if (!ValidDeletionCode(field->Value())) return;
    std::string code = field->Value();
    // The code is copied out first and then cleared from the field, so it does not stay on the
    // form while the request runs.
    field->SetValue("");
    BusyRoster(GameText::T("Se verifică ștergerea…"));
    session_->DeleteCharacter(form.slot, std::move(code));
    return;
  }
  if (!ValidCharacterName(field->Value())) return;
  const std::string name = field->Value();
  BusyRoster(GameText::T("Se creează personajul…"));
  // Selecting the slot now makes the next roster open on the new character. If that roster has
  // other characters but not this one, ShowMobileRoster falls back to the lowest occupied slot.
  selectedSlot_ = form.slot;
  const auto races = form.female ? FemaleClassRaces : MaleClassRaces;
  session_->CreateCharacter(form.slot, name, races[static_cast<size_t>(form.chosenClass)]);
}

void OnlinePanel::AddRosterFooter(const std::string& message) {
  Element& footer = Plain(*roster_, "", "front-footer");
  Caption(footer, "TAMSKO", "front-footer-mark");
  if (status_) {
    // Brings the label back from the document, where ClearRoster moved it, before its text is set.
    footer.Adopt(*status_);
    // A message comes first, then the hint to choose an empire, and only then the empire and
    // channel line.
    if (!message.empty()) {
      SetStatus(GameText::T(message));
    } else if (!mobileEmpireChosen_) {
      SetStatus(GameText::T("Alege imperiul înainte de a crea primul personaj."));
    } else {
      SetStatus(GameText::F("Imperiul {0}  ·  Canalul 1",
                            EmpireNames[std::min<size_t>(mobileEmpire_, EmpireNames.size() - 1)]));
    }
  }
  FrontButton(footer, "Înapoi la conectare", "roster-footer-back", [this] { ReturnFromRoster(); }, false);
}

void OnlinePanel::BusyRoster(const std::string& message) {
  // The lock lasts until ClearRoster runs for the next list or form, so no second request can be
  // clicked meanwhile.
  if (roster_) roster_->SetEnabled(false);
  SetStatus(message);
}

void OnlinePanel::ReturnFromRoster() {
  Disconnect(GameText::T(SessionClosedText));
  Show(true);
}

void OnlinePanel::ResetMobileRoster() {
  // The waiting entry is stopped before the state that it was started from is cleared.
  CancelRosterEntry();
  mobileEmpireChosen_ = false;
  mobileEmpirePending_ = false;
  mobileEmpire_ = 0;
  mobileRoster_.reset();
  selectedSlot_.reset();
  rosterForm_.reset();
  rosterShown_ = false;
  ReleaseRosterPreview();
  // The state above is reset in any case; only the element changes below depend on the touch front
  // being there.
  if (!frontSafe_) return;
  if (panel_) panel_->RemoveClass(ShowRosterClass);
  Hide(roster_.Get(), true);
  Hide(frontLogin_.Get(), false);
  if (status_ && frontScroll_) {
    // The status label returns to the login view, since it would stay out of sight inside the
    // hidden roster.
    frontScroll_->Adopt(*status_);
    SetStatus("");
  }
}

// ---- Desktop roster ----

void OnlinePanel::ShowRoster(const KelvoChannel::CharacterList& characters) {
  PlayMusic(RosterMusic);
  Hide(credentials_.Get(), true);
  if (!roster_) return;
  ClearRoster();
  if (!characters || characters->empty()) {
    SetStatus(GameText::T("Contul nu are personaje."));
    return;
  }
  SetStatus(GameText::T("Alege un războinic."));
  for (const Character& character : *characters) {
    // Characters that cannot be started stay in the list as disabled entries, so the player sees
    // that they exist.
    const bool playable = CanPlay(character);
    std::string text = character.Name + GameText::T("  ·  Nivel ") + std::to_string(character.Level);
    if (!playable) text += "  ·  Indisponibil";
    auto& entry = roster_->Add<Platform::Button>(std::move(text));
    entry.SetName(fmt::format("roster-entry-{}", character.Slot));
    entry.AddClass(EntryClass);
    // The name is part of this text, so rich text is turned off to show any markup in it as plain
    // characters.
    entry.SetRichText(false);
    entry.SetEnabled(playable);
    // The handler holds a copy of the character, because the list passed in may be gone by the
    // time of the click.
    rosterHooks_ += entry.OnClick([this, character] {
      if (!session_) return;
      PlayUiSound(SelectSound);
      // Locks the whole list, so a second click cannot select another character while this one
      // loads.
      roster_->SetEnabled(false);
      SetStatus(GameText::T(LoadingCharacterText));
      selectedName_ = character.Name;
      selectedLevel_ = character.Level;
      session_->Select(character.Slot);
    });
  }
}

}  // namespace Kelvox::Network
