/*
 * Gives the main thread its side of the session: operations pack their arguments into values and
 * leave them in the shared state, from which a background thread sends them. Many commands share
 * one small record of a header and three numbers whose meaning depends on the header, so both
 * sides must agree on which argument sits in which field. Updates come back through TryRead, and
 * once it has handed out an entry or a warp, SetWorldReady has to follow before anything is sent
 * to that world.
 */
#include "protocol/OnlineSession.h"

#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSessionTask.h"

namespace Kelvox::Network {

namespace {

// These numbers are repeated in OnlineSessionTask.cpp, which branches on them, so a change here
// needs the same change there. StoneWindow has no twin: it reaches the task only inside the items.
constexpr uint8_t EmpireAction = 90;
constexpr uint8_t CreateAction = 4;
constexpr uint8_t DeleteAction = 5;
constexpr uint8_t AlchemyEquip = 13;
constexpr uint8_t AlchemyApply = 60;
constexpr uint8_t InventoryWindow = 1;
constexpr uint8_t StoneWindow = 5;

}  // namespace

OnlineSession::OnlineSession(std::string login, Platform::SecretBytes password, std::string host, std::string language,
                             int32_t releaseVersion)
    : OnlineSession(std::move(login), std::move(password), std::move(host), std::move(language), releaseVersion,
                    KelvoTransport::Environment{}) {}

OnlineSession::OnlineSession(std::string login, Platform::SecretBytes password, std::string host, std::string language,
                             int32_t releaseVersion, const KelvoTransport::Environment& environment)
    : shared_(std::make_shared<Shared>()) {
  OnlineSessionTask::Settings settings{std::move(login), std::move(host), std::move(language), releaseVersion,
                                       environment};
  // The thread gets its own reference to the shared state and no pointer to this object. The
  // lambda is mutable because the settings and the password are moved out of it again, not copied.
  task_ = std::thread(
      [shared = shared_, settings = std::move(settings), password = std::move(password)]() mutable {
        OnlineSessionTask(shared, std::move(settings)).Run(std::move(password));
      });
}

OnlineSession::OnlineSession(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

OnlineSession::~OnlineSession() {
  Stop();
  if (task_.joinable()) task_.join();
}

bool OnlineSession::TryRead(Update& update) {
  if (!shared_->incoming.TryDequeue(update)) return false;
  // Unnumbered updates carry 0 and must not overwrite the number: after Entered with 3 and a plain
  // World update with 0, SetWorldReady still answers for 3.
  if (update.Entry != 0) lastEntry_ = update.Entry;
  return true;
}

// One slot number is kept, not a queue: choosing 1 and then 2 before the task looks leaves only 2.
void OnlineSession::Select(uint8_t slot) { shared_->selection.exchange(slot); }

void OnlineSession::ChooseEmpire(uint8_t empire) {
  shared_->OfferRosterAction({EmpireAction, empire, {}, 0});
}

void OnlineSession::CreateCharacter(uint8_t slot, std::string name, uint16_t race) {
  shared_->OfferRosterAction({CreateAction, slot, Platform::SecretBytes::FromText(name), race});
}

void OnlineSession::DeleteCharacter(uint8_t slot, std::string code) {
  shared_->OfferRosterAction({DeleteAction, slot, Shared::TakeSecret(code), 0});
}

// Fills only the header and the value; the other two numbers stay 0. For header 2 that makes it a
// plain attack, where HitWithSkill puts the skill in the second number.
void OnlineSession::Interact(uint8_t header, uint32_t vid) { shared_->Offer(shared_->actions, {header, vid, 0, 0}); }
void OnlineSession::Answer(uint8_t answer) { Interact(29, answer); }
void OnlineSession::QuestButton(uint32_t index) { Interact(66, index); }
void OnlineSession::QuestInput(std::string text) { shared_->Offer(shared_->questInputs, std::move(text)); }
void OnlineSession::QuestConfirm(uint32_t pid, uint8_t answer) { shared_->Offer(shared_->actions, {31, pid, answer, 0}); }
void OnlineSession::QuestItem(uint32_t cell) { Interact(114, cell); }
void OnlineSession::Restart(bool town) { Interact(3, town ? 1 : 0); }
void OnlineSession::UseItem(uint16_t cell) { Interact(11, cell); }
void OnlineSession::Fishing(uint8_t rotation) { Interact(82, rotation); }

void OnlineSession::Messenger(uint8_t action, uint32_t vid, std::string name) {
  shared_->Offer(shared_->messenger, {action, vid, std::move(name)});
}

void OnlineSession::Party(uint8_t header, uint32_t id, uint8_t value, uint8_t flag) {
  shared_->Offer(shared_->party, {header, id, value, flag});
}

void OnlineSession::Guild(uint8_t action, uint32_t id, uint8_t value, std::string text) {
  shared_->Offer(shared_->guild, {action, id, value, std::move(text)});
}

void OnlineSession::MoveWindowItem(uint8_t window, uint16_t cell, uint8_t destinationWindow, uint16_t destination) {
  shared_->Offer(shared_->windowMoves, {window, cell, destinationWindow, destination});
}

// No rules and an empty list are different commands: the task passes the first on as an absent
// value, the second as a list of none.
void OnlineSession::Switchbot(uint8_t slot, std::optional<std::vector<SwitchbotRule>> rules) {
  shared_->Offer(shared_->switchbot, {slot, std::move(rules)});
}

void OnlineSession::PlayerShop(std::string sign, uint8_t duration, std::vector<KelvoChannel::PlayerOffer> offers) {
  shared_->Offer(shared_->playerShops, {std::move(sign), duration, std::move(offers)});
}

void OnlineSession::AlchemyRefine(uint8_t action, std::vector<WindowCell> items) {
  shared_->Offer(shared_->alchemyActions, {action, std::move(items)});
}

void OnlineSession::EquipAlchemy(uint16_t source, uint16_t destination) {
  // The task reads the items by position, source first. EquipAlchemy(3, 7) queues {5, 3} and {1,
  // 7}, sent as a move from cell 3 of window 5 to cell 7 of window 1.
  AlchemyRefine(AlchemyEquip, {{StoneWindow, source}, {InventoryWindow, destination}});
}

void OnlineSession::ApplyToAlchemy(uint16_t cell, uint16_t target) {
  AlchemyRefine(AlchemyApply, {{InventoryWindow, cell}, {StoneWindow, target}});
}

void OnlineSession::MoveItem(uint16_t cell, uint16_t destination, uint8_t count) {
  shared_->Offer(shared_->actions, {13, cell, destination, count});
}
void OnlineSession::DropItem(uint16_t cell, uint8_t count) { shared_->Offer(shared_->actions, {20, cell, 0, count}); }
void OnlineSession::UseItemOnItem(uint16_t cell, uint16_t target) {
  shared_->Offer(shared_->actions, {60, cell, target, 0});
}
void OnlineSession::GiveItem(uint32_t vid, uint16_t cell, uint8_t count) {
  shared_->Offer(shared_->actions, {83, vid, cell, count});
}
void OnlineSession::Refine(uint8_t cell, uint8_t type) { shared_->Offer(shared_->actions, {96, cell, type, 0}); }
void OnlineSession::StorageTransfer(uint8_t header, uint8_t storage, uint16_t inventory) {
  shared_->Offer(shared_->actions, {header, storage, inventory, 0});
}
void OnlineSession::StorageMove(uint8_t from, uint8_t to) { shared_->Offer(shared_->actions, {77, from, to, 0}); }
void OnlineSession::BindQuickSkill(uint8_t index, uint8_t skillSlot) {
  shared_->Offer(shared_->actions, {16, index, skillSlot, 0});
}
void OnlineSession::ClearQuickSkill(uint8_t index) { Interact(17, index); }
void OnlineSession::CastSkill(uint8_t skill, uint32_t target) { shared_->Offer(shared_->actions, {52, target, skill, 0}); }
void OnlineSession::HitWithSkill(uint8_t skill, uint32_t target) {
  shared_->Offer(shared_->actions, {2, target, skill, 0});
}

void OnlineSession::ShootSkill(uint8_t skill, uint32_t target, int32_t x, int32_t y,
                               std::vector<ShotTarget> additional) {
  shared_->Offer(shared_->shots, {skill, target, x, y, std::move(additional)});
}

void OnlineSession::Shop(uint8_t action, uint16_t position) { shared_->Offer(shared_->actions, {50, action, position, 0}); }

void OnlineSession::Chat(uint8_t type, std::string text) {
  // The empty target is what makes this a chat line; Whisper sets one, and its type 0 is then not
  // read.
  shared_->Offer(shared_->messages, {type, {}, Shared::TakeSecret(text)});
}

void OnlineSession::Whisper(std::string target, std::string text) {
  shared_->Offer(shared_->messages, {0, std::move(target), Shared::TakeSecret(text)});
}

void OnlineSession::Exchange(uint8_t action, int64_t value, uint16_t cell, uint8_t display) {
  shared_->Offer(shared_->exchanges, {action, value, cell, display});
}

void OnlineSession::SendPosition(int32_t x, int32_t y, uint8_t rotation, bool moving) {
  const Move move{x, y, rotation, moving};
  // Stored first, so a command queued by a handler of the signal already carries this movement's
  // number and goes out after it. The signal sees each movement, though a later one may replace it
  // before it is sent.
  shared_->GiveMove(move);
  PositionGiven.Emit(move);
}

void OnlineSession::SetWorldReady() {
  // Cleared before sending opens, or commands given for the previous world could reach the new
  // one. Before any numbered update lastEntry_ is 0, which the task accepts for no entry.
  shared_->ClearOutgoing();
  shared_->readyEntry.store(lastEntry_);
}

void OnlineSession::Stop() { shared_->Stop(); }

}  // namespace Kelvox::Network
