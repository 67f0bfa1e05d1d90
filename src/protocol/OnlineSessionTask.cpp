/*
 * Runs the network side of one session: Run logs in, then Loop serves roster actions, selections
 * and warps, sends queued commands and reads packets, round by round until stopped or failed.
 * player_.Vid tells the two modes apart: 0 means the roster screen, anything else the world. Each
 * entry, warp and return to the roster takes a new number in entry_, and world commands stay
 * unsent until the main thread has declared that number ready.
 */
#include "protocol/OnlineSessionTask.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "protocol/EntryEvents.h"

namespace Kelvox::Network {

using Platform::Error;
using Platform::ErrorKind;

namespace {

constexpr uint8_t EmpireAction = 90;
constexpr uint8_t CreateAction = 4;
constexpr uint8_t DeleteAction = 5;
constexpr uint8_t MessengerRemoveByName = 2;
constexpr uint8_t AlchemyEquip = 13;
constexpr uint8_t AlchemyApply = 60;
constexpr uint8_t InventoryWindow = 1;
constexpr std::string_view AlreadyLoggedIn = "ALREADY";

using Action = OnlineSession::Shared::Action;

// Action holds its value as 32 bits. Cells and bytes were widened to fit it, so these casts give
// them back; a larger value loses its high bits, as 65541 becomes cell 5.
uint16_t Cell(uint32_t value) { return static_cast<uint16_t>(value); }
uint8_t Byte(uint32_t value) { return static_cast<uint8_t>(value); }

// Which encoder each small command goes to, by its header; any other header is a plain interaction.
struct ActionRoute {
  uint8_t Header = 0;
  void (*Send)(KelvoChannel&, const Action&) = nullptr;
};

// Searched from the top, so a header must appear only once. Which field holds what is set by the
// matching OnlineSession method: for 83, Value is the target, Second the cell and Third the count.
constexpr auto ActionRoutes = std::to_array<ActionRoute>({
    {20, [](KelvoChannel& c, const Action& a) { c.SendItemDropCount(Cell(a.Value), a.Third); }},
    {29, [](KelvoChannel& c, const Action& a) { c.SendAnswer(Byte(a.Value)); }},
    {31, [](KelvoChannel& c, const Action& a) { c.SendQuestConfirm(a.Value, Byte(a.Second)); }},
    {3, [](KelvoChannel& c, const Action& a) { c.SendRestart(a.Value != 0); }},
    {11, [](KelvoChannel& c, const Action& a) { c.SendItemUse(Cell(a.Value)); }},
    {13, [](KelvoChannel& c, const Action& a) {
       c.SendItemMove(Cell(a.Value), a.Second, a.Third, InventoryWindow, InventoryWindow);
     }},
    {60, [](KelvoChannel& c, const Action& a) { c.SendItemUseToItem(Cell(a.Value), a.Second, InventoryWindow); }},
    {66, [](KelvoChannel& c, const Action& a) { c.SendQuestButton(a.Value); }},
    {82, [](KelvoChannel& c, const Action& a) { c.SendFishing(Byte(a.Value)); }},
    {83, [](KelvoChannel& c, const Action& a) { c.SendGiveItem(a.Value, a.Second, a.Third); }},
    {96, [](KelvoChannel& c, const Action& a) { c.SendRefine(Byte(a.Value), Byte(a.Second)); }},
    {114, [](KelvoChannel& c, const Action& a) { c.SendQuestItem(a.Value); }},
    {215, [](KelvoChannel& c, const Action& a) { c.SendChestContents(Cell(a.Value)); }},
    {69, [](KelvoChannel& c, const Action& a) { c.SendStorageTransfer(69, Byte(a.Value), a.Second); }},
    {70, [](KelvoChannel& c, const Action& a) { c.SendStorageTransfer(70, Byte(a.Value), a.Second); }},
    {71, [](KelvoChannel& c, const Action& a) { c.SendStorageTransfer(71, Byte(a.Value), a.Second); }},
    {50, [](KelvoChannel& c, const Action& a) { c.SendShop(Byte(a.Value), a.Second); }},
    {52, [](KelvoChannel& c, const Action& a) { c.SendSkillCast(Byte(a.Second), a.Value); }},
    {77, [](KelvoChannel& c, const Action& a) { c.SendStorageMove(Byte(a.Value), Byte(a.Second)); }},
    // Header 2 is an attack; with a skill in the second value it is that skill's hit.
    {2, [](KelvoChannel& c, const Action& a) {
       if (a.Second != 0) {
         c.SendSkillHit(Byte(a.Second), a.Value);
       } else {
         c.SendInteraction(2, a.Value);
       }
     }},
    {16, [](KelvoChannel& c, const Action& a) { c.SendQuickSkill(Byte(a.Value), Byte(a.Second)); }},
    {17, [](KelvoChannel& c, const Action& a) { c.SendQuickSkillDelete(Byte(a.Value)); }},
});


}  // namespace

OnlineSessionTask::OnlineSessionTask(std::shared_ptr<OnlineSession::Shared> shared, Settings settings)
    : shared_(std::move(shared)),
      settings_(std::move(settings)),
      environment_(settings_.environment),
      clock_(environment_.clock != nullptr ? environment_.clock : &Platform::MonotonicClock::System()) {
  environment_.cancel = &shared_->stopped;
}

// Errors from the login and the loop are caught here, since one escaping a thread ends the
// program. They become a Failed update, unless the session was stopped: then an error may just be
// how a wait was broken off.
void OnlineSessionTask::Run(Platform::SecretBytes password) {
  password_ = std::move(password);
  try {
    Authenticate();
    if (!Stopped() && ticket_.Accepted()) Loop();
  } catch (...) {
    if (!Stopped()) Queue({.Kind = UpdateKind::Failed, .Message = Platform::InnermostMessage(std::current_exception())});
  }
  ticket_.Dispose();
  CloseChannel();
  shared_->ended.store(true);
}

void OnlineSessionTask::Authenticate() {
  {
    // The braces end the guard as the login returns or throws, so the password is wiped then and
    // not kept for the session.
    const Platform::WipeGuard wipePassword(password_.Data());
    ticket_ = KelvoLogin::Authenticate(settings_.host, OnlineSession::AuthPort, settings_.login, password_, environment_);
  }
  if (Stopped()) return;
  if (!ticket_.Accepted()) Queue({.Kind = UpdateKind::Failed, .Message = ticket_.Status});
}

void OnlineSessionTask::Loop() {
  OpenGame(OnlineSession::A1Port);
  QueueRoster(UpdateKind::Roster, {});
  activeSlot_ = 0;
  player_ = {};
  characterPorts_.clear();

  while (!Stopped()) {
    // Roster actions given while a character is in the world stay queued until the roster is back,
    // as ClearOutgoing leaves them alone.
    if (player_.Vid == 0) ServeRosterAction();
    ServeSelection();
    FollowWarp();
    if (player_.Vid != 0 && !WorldReady()) {
      // In the world while the main thread builds it: read and forward, send nothing.
      if (channel_->Transport().CanRead()) {
        channel_->ReadWorld([this](const KelvoChannel::WorldEvent& event) { Receive(event); });
      } else {
        clock_->SleepFor(IdlePause);
      }
      continue;
    }
    if (player_.Vid != 0) SendQueued();
    ReadOnePacket();
  }
}

void OnlineSessionTask::ServeRosterAction() {
  OnlineSession::Shared::RosterAction action;
  if (!shared_->rosterActions.TryDequeue(action)) return;
  std::string result;
  if (action.Action == CreateAction) {
    result = channel_->CreateCharacter(action.Slot, action.Text.View(), action.Race);
  } else if (action.Action == DeleteAction) {
    result = channel_->DeleteCharacter(action.Slot, action.Text.View());
    const auto& characters = *channel_->Characters();
    const bool stillThere = std::ranges::any_of(characters, [&](const auto& c) { return c.Slot == action.Slot; });
    // The slot is free, so its remembered port goes too; otherwise a new character there would be
    // sent to the old one's server. A refused deletion leaves the character listed and the port
    // kept.
    if (!stillThere) characterPorts_.erase(action.Slot);
  } else if (action.Action == EmpireAction) {
    result = channel_->SetEmpire(action.Slot);
  }
  QueueRoster(UpdateKind::Roster, std::move(result));
}

void OnlineSessionTask::ServeSelection() {
  // Taken before the world test, so a choice made while in the world is thrown away and does not
  // start an entry after the return to the roster.
  const int32_t selected = shared_->selection.exchange(-1);
  if (selected < 0 || player_.Vid != 0) return;
  activeSlot_ = static_cast<uint8_t>(selected);
  int32_t port = 0;
  // The port noted at the last return to the roster wins over the listed one: a character listed
  // with 30003 that left the world on 30010 is rejoined on 30010.
  if (const auto remembered = characterPorts_.find(activeSlot_); remembered != characterPorts_.end()) {
    port = remembered->second;
  } else {
    for (const KelvoChannel::Character& character : *channel_->Characters()) {
      if (character.Slot == activeSlot_) port = character.Port;
    }
  }
  // With no port known it stays 0 and the present connection is used. Otherwise the old connection
  // closes first, since OpenGame would build the new one while the old still held the account.
  if (port >= 1 && port != connectedPort_) {
    CloseChannel();
    OpenGame(port);
  }
  Enter(activeSlot_);
}

// Runs from the loop and not from Receive, because Receive is called from inside the channel's own
// read, and closing there would destroy the channel under it.
void OnlineSessionTask::FollowWarp() {
  if (portAfterWarp_ == 0) return;
  CloseChannel();
  shared_->ClearOutgoing();
  // The port is reset before the new connection is entered, so a warp among the new map's first
  // events is noted and not wiped afterwards.
  OpenGame(std::exchange(portAfterWarp_, 0));
  Enter(activeSlot_);
}

bool OnlineSessionTask::WorldReady() const {
  // After a warp nothing more goes to this map, whatever readiness the main thread gives meanwhile.
  return portAfterWarp_ == 0 && entry_ != 0 && shared_->readyEntry.load() == entry_;
}

void OnlineSessionTask::ReadOnePacket() {
  if (!channel_->Transport().CanRead()) {
    clock_->SleepFor(IdlePause);
    return;
  }
  if (player_.Vid != 0) {
    channel_->ReadWorld([this](const KelvoChannel::WorldEvent& event) { Receive(event); });
  } else {
    // On the roster screen packets are dropped; the reader still answers pings and handshakes.
    channel_->ReadPosition(0);
  }
}

// Keeps order within one queue only. The movement check is repeated for each item because the main
// thread can give a movement and a command while the drain runs, and the command must not overtake
// it.
template <class T, class Send>
void OnlineSessionTask::Drain(OnlineSession::Shared::CommandQueue<T>& queue, Send&& send) {
  OnlineSession::Shared::Queued<T> item;
  while (queue.TryDequeue(item)) {
    SendMovesUpTo(item.AfterMove);
    send(item.Command);
  }
}

// With sentMove_ 2, a command after movement 3 and movement 5 pending, 5 is sent and sentMove_
// becomes 5, so commands marked 4 or 5 send no movement again. Replaced positions are never sent.
void OnlineSessionTask::SendMovesUpTo(uint64_t number) {
  if (number <= sentMove_) return;
  // The pending movement is this one or a later one; when there is none, a reset dropped it.
  if (const auto pending = shared_->TakeMove()) {
    const OnlineSession::Move& move = pending->Movement;
    channel_->SendPosition(move.X, move.Y, move.Rotation, move.Moving);
    sentMove_ = pending->Number;
  }
  sentMove_ = std::max(sentMove_, number);
}

void OnlineSessionTask::SendQueued() {
  OnlineSession::Shared& shared = *shared_;
  KelvoChannel& channel = *channel_;
  // Sends the latest movement even when no command waits. After it the queues go out in this fixed
  // order, so a chat line given before an action can still follow it.
  SendMovesUpTo(shared.moves.load());
  Drain(shared.actions, [&](const auto& action) { SendAction(action); });
  Drain(shared.questInputs, [&](const std::string& text) { channel.SendQuestInput(text); });
  Drain(shared.shots, [&](const auto& shot) {
    channel.SendSkillShoot(shot.Skill, shot.Target, shot.X, shot.Y, shot.Additional);
  });
  Drain(shared.exchanges, [&](const auto& exchange) {
    channel.SendExchange(exchange.Action, exchange.Value, exchange.Cell, exchange.Display);
  });
  Drain(shared.messenger, [&](const auto& command) {
    channel.SendMessenger(command.Action, command.Vid, command.Name);
    if (command.Action != MessengerRemoveByName) return;
    Queue({.Kind = UpdateKind::World, .Event = {.Kind = WorldKind::FriendRemoveSent, .Text = command.Name}});
  });
  Drain(shared.party, [&](const auto& party) { channel.SendParty(party.Header, party.Id, party.Value, party.Flag); });
  Drain(shared.guild, [&](const auto& guild) { channel.SendGuild(guild.Action, guild.Id, guild.Value, guild.Text); });
  Drain(shared.windowMoves, [&](const auto& move) {
    channel.SendItemMove(move.Cell, move.Destination, 0, move.Window, move.DestinationWindow);
  });
  Drain(shared.switchbot, [&](const auto& command) {
    if (command.Rules) {
      channel.SendSwitchbot(command.Slot, std::span<const KelvoChannel::SwitchbotRule>(*command.Rules));
    } else {
      channel.SendSwitchbot(command.Slot, std::nullopt);
    }
  });
  Drain(shared.playerShops, [&](const auto& shop) { channel.SendPlayerShop(shop.Sign, shop.Duration, shop.Offers); });
  Drain(shared.alchemyActions, [&](const auto& command) { SendAlchemy(command); });
  Drain(shared.messages, [&](auto& message) { SendMessage(message); });
}

void OnlineSessionTask::SendAction(const OnlineSession::Shared::Action& action) {
  const auto route = std::ranges::find(ActionRoutes, action.Header, &ActionRoute::Header);
  if (route == ActionRoutes.end()) {
    channel_->SendInteraction(action.Header, action.Value);
    return;
  }
  route->Send(*channel_, action);
}

void OnlineSessionTask::SendAlchemy(const OnlineSession::Shared::AlchemyCommand& command) {
  KelvoChannel& channel = *channel_;
  const auto& items = command.Items;
  // Both two-item forms read a first and a second item; with fewer there is nothing to send.
  const bool twoItemForm = command.Action == AlchemyEquip || command.Action == AlchemyApply;
  if (twoItemForm && items.size() < 2) return;
  // Only the second item's window is passed on. ApplyToAlchemy(4, 9) becomes cell 4 used on cell 9
  // of window 5.
  if (command.Action == AlchemyApply) {
    channel.SendItemUseToItem(items[0].Cell, items[1].Cell, items[1].Window);
  } else if (command.Action == AlchemyEquip) {
    channel.SendItemMove(items[0].Cell, items[1].Cell, 0, items[0].Window, items[1].Window);
  } else {
    channel.SendAlchemyRefine(command.Action, items);
  }
}

void OnlineSessionTask::SendMessage(const OnlineSession::Shared::Message& message) {
  if (message.Target) {
    channel_->SendWhisper(*message.Target, message.Text.View());
  } else {
    channel_->SendChat(message.Text.View(), message.Type);
  }
}

void OnlineSessionTask::OpenGame(int32_t port) {
  if (port < 1 || port > 65535) throw Error(ErrorKind::InvalidOperation, InvalidPortMessage);
  // The limit counts retries, not attempts: with a limit of 3, the fourth refusal is thrown. Each
  // round starts with the stop test, so a stop during the pause opens no connection.
  for (int retries = 0;; ++retries) {
    if (Stopped()) throw Error(ErrorKind::Cancelled, "The session was stopped.");
    try {
      channel_ = std::make_unique<KelvoChannel>(settings_.host, port, settings_.login, ticket_, environment_);
      connectedPort_ = port;
      return;
    } catch (const Error& error) {
      const bool already = error.Kind() == ErrorKind::InvalidData && error.what() == AlreadyLoggedIn;
      if (!already || retries >= MaxAlreadyRetries) throw;
    }
    // The game server still holds the account from the last connection: give it a moment to let go.
    clock_->SleepFor(AlreadyRetryDelay);
  }
}

void OnlineSessionTask::Enter(uint8_t slot) {
  // Events that arrive during the entry are held until Entered is queued, so the main thread gets
  // the world's number before its content.
  EntryEvents held;
  const auto hold = [&held](const KelvoChannel::WorldEvent& event) { held.Hold(event); };
  player_ = channel_->Select(slot, hold);
  player_ = channel_->Enter(player_, hold, settings_.language, settings_.releaseVersion);
  entry_ = ++entries_;
  Queue({.Kind = UpdateKind::Entered, .Position = player_, .Entry = entry_});
  // Replayed through Receive, so a warp or a return to the roster among them counts as usual and
  // takes a later number.
  for (const KelvoChannel::WorldEvent& event : held.Events()) Receive(event);
  Queue({.Kind = UpdateKind::InitialWorldApplied});
}

void OnlineSessionTask::Receive(const KelvoChannel::WorldEvent& event) {
  if (event.Kind == WorldKind::CharacterSelect) {
    // Remembers where the character was, for ServeSelection. Clearing player_ then brings the loop
    // back to the roster on the same connection, and the new number voids readiness given for the
    // world just left.
    characterPorts_[activeSlot_] = connectedPort_;
    player_ = {};
    entry_ = ++entries_;
    shared_->ClearOutgoing();
    QueueRoster(UpdateKind::CharacterSelect, {});
    return;
  }
  if (event.Kind == WorldKind::Warp) {
    // Sending stops until the main thread is ready again: for the next map after a reconnection, or, for port
    // 0, for this warp itself, which is why the update carries its own number.
    entry_ = ++entries_;
    portAfterWarp_ = event.Value;
    Queue({.Kind = UpdateKind::World, .Event = event, .Entry = entry_});
    return;
  }
  Queue({.Kind = UpdateKind::World, .Event = event});
}

void OnlineSessionTask::QueueRoster(UpdateKind kind, std::string message) {
  // Only a return to the roster carries a number. A reply to a roster action sends 0, so it cannot
  // change the number TryRead keeps.
  Queue({.Kind = kind,
         .Characters = channel_->Characters(),
         .Message = std::move(message),
         .Empire = channel_->Empire(),
         .Entry = kind == UpdateKind::CharacterSelect ? entry_ : 0});
}

void OnlineSessionTask::CloseChannel() {
  if (!channel_) return;
  channel_->Dispose();
  channel_.reset();
}

}  // namespace Kelvox::Network
