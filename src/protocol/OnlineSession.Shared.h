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
  struct RosterAction {
    uint8_t Action = 0;
    uint8_t Slot = 0;
    std::string Text{};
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
    std::string Text{};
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

  Platform::ConcurrentQueue<Update> incoming;
  Platform::ConcurrentQueue<RosterAction> rosterActions;
  Platform::ConcurrentQueue<Action> actions;
  Platform::ConcurrentQueue<Message> messages;
  Platform::ConcurrentQueue<std::string> questInputs;
  Platform::ConcurrentQueue<Shot> shots;
  Platform::ConcurrentQueue<ExchangeCommand> exchanges;
  Platform::ConcurrentQueue<MessengerCommand> messenger;
  Platform::ConcurrentQueue<PartyCommand> party;
  Platform::ConcurrentQueue<GuildCommand> guild;
  Platform::ConcurrentQueue<WindowMove> windowMoves;
  Platform::ConcurrentQueue<SwitchbotCommand> switchbot;
  Platform::ConcurrentQueue<PlayerShopCommand> playerShops;
  Platform::ConcurrentQueue<AlchemyCommand> alchemyActions;

  std::mutex moveGate;
  std::optional<Move> pendingMove;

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
    // A dropped line may be a storage password command: it is wiped like one that was sent.
    Message dropped;
    while (messages.TryDequeue(dropped)) Platform::SecureWipe(TextBytes(dropped.Text));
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

  std::optional<Move> TakeMove() {
    std::lock_guard lock(moveGate);
    return std::exchange(pendingMove, std::nullopt);
  }

  static std::span<uint8_t> TextBytes(std::string& text) {
    return {reinterpret_cast<uint8_t*>(text.data()), text.size()};
  }

  template <class T>
  void Offer(Platform::ConcurrentQueue<T>& queue, T item) {
    if (!ended.load()) queue.Enqueue(std::move(item));
  }
};

}  // namespace Kelvox::Network
