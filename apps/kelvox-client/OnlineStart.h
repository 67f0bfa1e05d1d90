#pragma once
// The client's default mode: the map runtime of the development content with the online shell registered, the
// touch layout and the client's language, and the online tour played on it against the game server that
// KELVO_SERVER_HOST names.

#include "ClientOptions.h"
#include "platform/core/SecretBytes.h"

namespace Kelvox::Client {

class OnlineStart {
 public:
  explicit OnlineStart(const ClientOptions& options) : options_(options) {}

  // The program's exit status: 0 when every step was done, 1 when one was not.
  int Run(Platform::SecretBytes password);

 private:
  const ClientOptions& options_;
};

}  // namespace Kelvox::Client
