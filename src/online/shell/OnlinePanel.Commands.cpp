// The online panel's commands: the server's text commands (chat lines of type 5) and the touch controls' buttons.

#include <charconv>

#include "content/GameText.h"
#include "online/shell/OnlinePanel.Calls.h"
#include "online/shell/OnlinePanel.h"
#include "protocol/OnlineSession.h"
#include "world/OriginalMapAudio.h"

namespace Kelvox::Network {

namespace {

using Command = World::MobileControls::Command;

// A server command's words: split at spaces into at most three parts, empty ones dropped; the third part is the
// rest of the text after its leading spaces.
struct CommandWords {
  // Views into the text given to SplitCommand, so that text must outlive them; entries from count
  // on stay empty.
  std::array<std::string_view, 3> parts{};
  size_t count = 0;
};

// "a  b c d" gives "a", "b" and "c d": the third part keeps its inner and trailing spaces, which
// lets a file name contain spaces.
CommandWords SplitCommand(std::string_view text) {
  CommandWords words;
  size_t at = 0;
  while (words.count < words.parts.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    // Trailing spaces end the split here instead of adding an empty part.
    if (at == text.size()) break;
    // find answers npos when no space follows; the min turns that into the end of the text.
    const size_t end = words.count == 2 ? text.size() : std::min(text.find(' ', at), text.size());
    words.parts[words.count++] = text.substr(at, end - at);
    at = end;
  }
  return words;
}

// 1 to 10 ASCII digits whose value fits 32 bits; no sign.
std::optional<uint32_t> ActorId(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Ten digits can still overflow: "4294967295" passes, "4294967296" fails with a range error.
  // Comparing end with the text's end rejects leftovers such as "12 3".
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '+' || text.front() == '-') {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Offers the line to the panels first, then tries it as music, then as an emotion between two
// actors. Lines that match none of these are dropped silently.
void OnlinePanel::HandleServerCommand(std::string_view line) {
  constexpr Call Taken = Call::Command;
  auto take = [&](auto& p) { return p.Command(line); };
  // The chain stops at the first panel that answers true, so the order decides who gets a line two
  // panels would accept. A missing panel or one that throws counts as not taking it, and the next
  // is asked.
  if (Ask(Slot::PremiumShop, Taken, premium_.get(), take) || Ask(Slot::Storage, Taken, storage_.get(), take) ||
      Ask(Slot::Cube, Taken, cube_.get(), take) || Ask(Slot::Gifts, Taken, gifts_.get(), take) ||
      Ask(Slot::PlayerShops, Taken, playerShops_.get(), take) || Ask(Slot::Pony, Taken, pony_.get(), take) ||
      Ask(Slot::Options, Taken, options_.get(), take) || Ask(Slot::Friends, Taken, friends_.get(), take) ||
      Ask(Slot::Party, Taken, party_.get(), take)) {
    return;
  }

  const CommandWords words = SplitCommand(line);
  if (words.count >= 2 && words.parts[0] == PlayMusicCommand) {
    auto* audio = World::OriginalMapAudio::Instance();
    if (audio == nullptr) return;
    // The audio keeps only the file's name and looks it up among its clips; nothing is opened by this text.
    if (words.parts[1] != "0" && words.count == 3) {
      audio->SetFieldMusic(words.parts[2], 1);
    } else {
      audio->SetFieldMusic(std::nullopt, 1);
    }
    return;
  }
  // Emotions need exactly a word and two actor ids, and are ignored while the own player is dead.
  // With a fourth word the third part becomes "2 3", which ActorId refuses.
  if (words.count != 3 || Dead()) return;
  const std::optional<uint32_t> source = ActorId(words.parts[1]);
  const std::optional<uint32_t> victim = ActorId(words.parts[2]);
  if (!source || !victim) return;
  const std::string emotion(words.parts[0]);
  Guard(Slot::Actors, Taken, actors_.get(), [&](auto& p) { p.EmotionCommand(emotion, *source, *victim); });
}

// The gate in front of RunPanelCommand: a press is dropped outside the world or while a dialog, a
// confirmation or the online panel itself is open.
void OnlinePanel::RunTouchCommand(Command command) {
  if (!inWorld_) return;
  // Leaving for the character selection is the one command a dead player keeps, though the
  // open-dialog test below still applies to it.
  if (Dead() && command != Command::ChangeCharacter) return;
  if (DialogOpen() || ConfirmOpen() || IsOpen()) return;
  const bool premiumShowing = premium_ && premium_->Showing();
  // While the premium shop shows, its own button is the only one that gets through.
  if (premiumShowing && command != Command::PremiumShop) return;
  if (command == Command::Chat) {
    Guard(Slot::Chat, Call::Command, chat_.get(), [](auto& p) { p.SetEditing(!p.Typing(), false); });
    return;
  }
  // Any other command first ends chat typing, so the panel it opens does not compete with the text
  // field for input.
  if (Typing()) Guard(Slot::Chat, Call::Command, chat_.get(), [](auto& p) { p.SetEditing(false, false); });
  RunPanelCommand(command);
}

void OnlinePanel::RunPanelCommand(Command command) {
  constexpr Call Run = Call::Command;
  auto toggle = [](auto& p) { p.Toggle(); };
  switch (command) {
    case Command::Inventory:
      // During an exchange the mobile inventory button toggles the exchange's item picker, so
      // items can be offered without opening the bag over it.
      if (inventory_ && inventory_->Mobile() && ExchangeOpen()) {
        Guard(Slot::Exchange, Run, exchange_.get(), [](auto& p) { p.TogglePicker(); });
      } else {
        Guard(Slot::Inventory, Run, inventory_.get(), toggle);
      }
      return;
    case Command::Character:
      Guard(Slot::Character, Run, character_.get(), toggle);
      return;
    case Command::Skills:
      Guard(Slot::Skills, Run, skills_.get(), toggle);
      return;
    case Command::Quests:
      Guard(Slot::Quests, Run, quests_.get(), toggle);
      return;
    case Command::Emotions:
      Guard(Slot::Character, Run, character_.get(), [](auto& p) { p.OpenEmotions(); });
      return;
    case Command::Whisper:
      Guard(Slot::Chat, Run, chat_.get(), [](auto& p) { p.OpenUnreadWhisper(); });
      return;
    case Command::Friends:
      Guard(Slot::Friends, Run, friends_.get(), toggle);
      return;
    case Command::HpPotion:
    case Command::SpPotion: {
      const bool mana = command == Command::SpPotion;
      Guard(Slot::Inventory, Run, inventory_.get(), [mana](auto& p) { p.UsePotion(mana, false); });
      return;
    }
    case Command::PotionOptions:
      Guard(Slot::Options, Run, options_.get(), [](auto& p) { p.OpenPotions(); });
      return;
    case Command::Pvp:
      Guard(Slot::PlayerActions, Run, playerActions_.get(), [](auto& p) { p.ToggleOptions(); });
      return;
    case Command::Pickup:
      Guard(Slot::Inventory, Run, inventory_.get(), [](auto& p) { p.PickupNearest(); });
      return;
    case Command::Options:
      Guard(Slot::Options, Run, options_.get(), toggle);
      return;
    case Command::Guild:
      Guard(Slot::Guild, Run, guild_.get(), toggle);
      return;
    case Command::Switchbot:
      Guard(Slot::Switchbot, Run, switchbot_.get(), toggle);
      return;
    case Command::Gifts:
      Guard(Slot::Gifts, Run, gifts_.get(), toggle);
      return;
    case Command::PlayerShops:
      Guard(Slot::PlayerShops, Run, playerShops_.get(), toggle);
      return;
    case Command::PremiumShop:
      Guard(Slot::PremiumShop, Run, premium_.get(), [](auto& p) { p.Open(); });
      return;
    case Command::Alchemy:
      Guard(Slot::Alchemy, Run, alchemy_.get(), toggle);
      return;
    case Command::ChangeCharacter:
      ReturnToCharacterSelect();
      return;
    // Chat was already handled by RunTouchCommand, and Reset has no panel to act on here.
    case Command::Chat:
    case Command::Reset:
      return;
  }
}

void OnlinePanel::ReturnToCharacterSelect() {
  const double now = Now();
  if (now < characterSelectUntil_ || !session_) return;
  // Set before anything is sent, so repeated presses within CharacterSelectSeconds neither add the
  // notice again nor repeat the request.
  characterSelectUntil_ = now + CharacterSelectSeconds;
  Guard(Slot::Chat, Call::Command, chat_.get(), [](auto& p) {
    p.Append(1, GameText::T(ReturningText), OnlineChatPort::EventTone::Default);
  });
  // The request travels as an ordinary chat line of type 0. It is sent even if showing the notice
  // threw, because Guard catches that.
  session_->Chat(0, std::string(PhaseSelectLine));
}

}  // namespace Kelvox::Network
