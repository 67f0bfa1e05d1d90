#pragma once
// What the main thread and the network task of one OnlineSession share: the command queues, the latest
// movement, the flags and the update queue. Co-owned by both sides, so either may go first.

#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ConcurrentQueue.h"
#include "platform/core/SecretBytes.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Network {

struct OnlineSession::Shared {
  // Queued values that may hold a secret keep it in SecretBytes, which is wiped when it dies and leaves nothing
  // behind when moved, so no path (sent, dropped, left in a queue, or the slot a queue moved it out of) frees
  // it unwiped.
  struct RosterAction {
    uint8_t Action = 0;
    uint8_t Slot = 0;
    // A name, or a deletion code.
    Platform::SecretBytes Text{};
    uint16_t Race = 0;
  };
  struct Action {
    uint8_t Header = 0;
    uint32_t Value = 0;
    uint16_t Second = 0;
    uint8_t Third = 0;
  };
  struct Message {
    uint8_t Type = 0;
    std::optional<std::string> Target{};
    // May be a storage password command.
    Platform::SecretBytes Text{};
  };
  struct Shot {
    uint8_t Skill = 0;
    uint32_t Target = 0;
    int32_t X = 0;
    int32_t Y = 0;
    std::vector<ShotTarget> Additional{};
  };
  struct ExchangeCommand {
    uint8_t Action = 0;
    int64_t Value = 0;
    uint16_t Cell = 0;
    uint8_t Display = 0;
  };
  struct MessengerCommand {
    uint8_t Action = 0;
    uint32_t Vid = 0;
    std::string Name{};
  };
  struct PartyCommand {
    uint8_t Header = 0;
    uint32_t Id = 0;
    uint8_t Value = 0;
    uint8_t Flag = 0;
  };
  struct GuildCommand {
    uint8_t Action = 0;
    uint32_t Id = 0;
    uint8_t Value = 0;
    std::string Text{};
  };
  struct WindowMove {
    uint8_t Window = 0;
    uint16_t Cell = 0;
    uint8_t DestinationWindow = 0;
    uint16_t Destination = 0;
  };
  struct SwitchbotCommand {
    uint8_t Slot = 0;
    std::optional<std::vector<SwitchbotRule>> Rules{};
  };
  struct PlayerShopCommand {
    std::string Sign{};
    uint8_t Duration = 0;
    std::vector<KelvoChannel::PlayerOffer> Offers{};
  };
  struct AlchemyCommand {
    uint8_t Action = 0;
    std::vector<WindowCell> Items{};
  };

  // A world command with the number of the last movement given before it: the server judges a command from
  // the last position it has, so that movement (or a later one) goes out first.
  template <class T>
  struct Queued {
    T Command{};
    uint64_t AfterMove = 0;
  };
  template <class T>
  using CommandQueue = Platform::ConcurrentQueue<Queued<T>>;

  struct NumberedMove {
    Move Movement{};
    uint64_t Number = 0;
  };

  Platform::ConcurrentQueue<Update> incoming;
  Platform::ConcurrentQueue<RosterAction> rosterActions;
  CommandQueue<Action> actions;
  CommandQueue<Message> messages;
  CommandQueue<std::string> questInputs;
  CommandQueue<Shot> shots;
  CommandQueue<ExchangeCommand> exchanges;
  CommandQueue<MessengerCommand> messenger;
  CommandQueue<PartyCommand> party;
  CommandQueue<GuildCommand> guild;
  CommandQueue<WindowMove> windowMoves;
  CommandQueue<SwitchbotCommand> switchbot;
  CommandQueue<PlayerShopCommand> playerShops;
  CommandQueue<AlchemyCommand> alchemyActions;

  std::mutex moveGate;
  std::optional<NumberedMove> pendingMove;
  // How many movements were given; written under moveGate, read by the main thread as it queues a command.
  std::atomic<uint64_t> moves{0};

  std::atomic<int32_t> selection{-1};
  // Also the transports' cancel flag: a wait in progress ends at its next slice.
  std::atomic<bool> stopped{false};
  // Held by Stop and around every update the task reports, so that nothing is queued once Stop has returned.
  std::mutex stopGate;
  // The number of the entry (or warp) the main thread declared ready, 0 for none; sending is open while it is
  // the task's current one.
  std::atomic<uint64_t> readyEntry{0};
  // Set when the task has ended; later commands are dropped, since nothing would ever send them.
  std::atomic<bool> ended{false};

  void Stop() {
    std::lock_guard lock(stopGate);
    stopped.store(true);
  }

  // Queues an update for the main thread unless the session was stopped.
  void Report(Update update) {
    std::lock_guard lock(stopGate);
    if (!stopped.load()) incoming.Enqueue(std::move(update));
  }

  void ClearOutgoing() {
    TakeMove();
    actions.Clear();
    messages.Clear();
    questInputs.Clear();
    shots.Clear();
    exchanges.Clear();
    messenger.Clear();
    party.Clear();
    guild.Clear();
    windowMoves.Clear();
    switchbot.Clear();
    playerShops.Clear();
    alchemyActions.Clear();
  }

  void GiveMove(Move move) {
    std::lock_guard lock(moveGate);
    pendingMove = NumberedMove{move, moves.load() + 1};
    moves.store(pendingMove->Number);
  }

  std::optional<NumberedMove> TakeMove() {
    std::lock_guard lock(moveGate);
    return std::exchange(pendingMove, std::nullopt);
  }

  // Takes a text given by the caller into wiped memory and wipes the caller's copy, which this side owns.
  static Platform::SecretBytes TakeSecret(std::string& text) {
    Platform::SecretBytes secret = Platform::SecretBytes::FromText(text);
    Platform::SecureWipe({reinterpret_cast<uint8_t*>(text.data()), text.size()});
    return secret;
  }

  void OfferRosterAction(RosterAction action) {
    if (!ended.load()) rosterActions.Enqueue(std::move(action));
  }

  template <class T>
  void Offer(CommandQueue<T>& queue, T command) {
    if (!ended.load()) queue.Enqueue({std::move(command), moves.load()});
  }
};

}  // namespace Kelvox::Network
