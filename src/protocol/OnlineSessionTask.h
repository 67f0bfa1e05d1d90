#pragma once
// The network task of one OnlineSession: logs in, serves the roster, enters the world, sends the queued
// commands in a fixed order and turns every packet into updates, until the session is stopped or fails.
// Lives on the task's own thread; only the Shared state is seen by the main thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/MonotonicClock.h"
#include "platform/core/SecretBytes.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoLogin.h"
#include "protocol/OnlineSession.Shared.h"

namespace Kelvox::Network {

class OnlineSessionTask {
 public:
  struct Settings {
    std::string login;
    std::string host;
    std::string language;
    int32_t releaseVersion = KelvoChannel::ReleaseVersion;
    KelvoTransport::Environment environment{};
  };

  static constexpr int MaxAlreadyRetries = 8;
  static constexpr std::chrono::milliseconds AlreadyRetryDelay{180};
  static constexpr std::chrono::milliseconds IdlePause{10};
  static constexpr const char* InvalidPortMessage = "Port de hartă invalid.";

  OnlineSessionTask(std::shared_ptr<OnlineSession::Shared> shared, Settings settings);

  // The whole task. Ends in exactly one Failed update on a failure, and in none after Stop.
  void Run(Platform::SecretBytes password);

  // Opens the game channel on `port`, retrying while the server still holds the account ("ALREADY").
  void OpenGame(int32_t port);

  // The login ticket; not accepted and wiped once Run has returned.
  const KelvoLogin::LoginReply& Ticket() const { return ticket_; }

 private:
  using Update = OnlineSession::Update;
  using UpdateKind = OnlineSession::UpdateKind;

  void Authenticate();
  void Loop();
  void ServeRosterAction();
  void ServeSelection();
  void FollowWarp();
  bool WorldReady() const;
  void SendQueued();
  // Sends the pending movement unless every movement up to `number` has gone out already.
  void SendMovesUpTo(uint64_t number);
  // Drains one queue completely, oldest first, each command after the movement it follows.
  template <class T, class Send>
  void Drain(OnlineSession::Shared::CommandQueue<T>& queue, Send&& send);
  void SendAction(const OnlineSession::Shared::Action& action);
  void SendAlchemy(const OnlineSession::Shared::AlchemyCommand& command);
  void SendMessage(const OnlineSession::Shared::Message& message);
  void ReadOnePacket();

  void Enter(uint8_t slot);
  void Receive(const KelvoChannel::WorldEvent& event);
  void Queue(Update update) { shared_->Report(std::move(update)); }
  void QueueRoster(UpdateKind kind, std::string message);
  void CloseChannel();
  bool Stopped() const { return shared_->stopped.load(); }

  std::shared_ptr<OnlineSession::Shared> shared_;
  Settings settings_;
  KelvoTransport::Environment environment_;
  const Platform::MonotonicClock* clock_;

  // Needed for the authentication only, and wiped as soon as it returns or throws; reconnections use the ticket.
  Platform::SecretBytes password_;
  KelvoLogin::LoginReply ticket_;
  std::unique_ptr<KelvoChannel> channel_;
  int32_t connectedPort_ = 0;
  std::map<uint8_t, int32_t> characterPorts_;
  uint8_t activeSlot_ = 0;
  KelvoChannel::Position player_;
  int32_t portAfterWarp_ = 0;
  // The current entry's number (see Update::Entry); a new entry, a warp and a return to the roster change it.
  uint64_t entry_ = 0;
  uint64_t entries_ = 0;
  // The number of the last movement sent (or dropped by a reset of the outgoing queues).
  uint64_t sentMove_ = 0;
};

}  // namespace Kelvox::Network
