#pragma once
// The headless client's scripted first session, played through OnlineSession as the game shell would: log in,
// choose empire 1, create a character in slot 0, select it and enter, walk, say something, go back to the
// character selection and stop, printing one line per step and per update.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "ClientOptions.h"
#include "platform/core/SecretBytes.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Client {

class FirstSession {
 public:
  static constexpr uint8_t Empire = 1;
  static constexpr uint8_t Slot = 0;
  static constexpr const char* CharacterName = "Wanderer";
  static constexpr uint16_t Race = 0;
  static constexpr const char* Greeting = "Salut!";

  explicit FirstSession(const ClientOptions& options) : options_(options) {}

  // The whole session; the program's exit status (0 when every step was done).
  int Run(Platform::SecretBytes password);

 private:
  using Update = Network::OnlineSession::Update;
  using UpdateKind = Network::OnlineSession::UpdateKind;
  // A step that cannot go on; its text has been printed.
  struct Stopped {};

  void Play(Network::OnlineSession& session);
  Update ChooseCharacter(Network::OnlineSession& session, Update roster);
  void Walk(Network::OnlineSession& session, int32_t x, int32_t y);
  // Prints every update until one that `wanted` accepts, which it returns. A failure, or no such update within
  // the wait limit, prints why and throws Stopped.
  Update Await(Network::OnlineSession& session, const std::function<bool(const Update&)>& wanted);
  Update Await(Network::OnlineSession& session, UpdateKind kind);
  void Print(const Update& update);
  [[noreturn]] void Fail(const std::string& line);

  const ClientOptions& options_;
  uint32_t ownVid_ = 0;
};

}  // namespace Kelvox::Client
