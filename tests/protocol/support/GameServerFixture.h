#pragma once
// A client transport and the local game server's side of the same connection, on a loopback address of the
// test's own, with a manual clock and a counting cipher table.

#include <functional>
#include <future>
#include <memory>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "devserver/LoopbackAddress.h"
#include "platform/core/MonotonicClock.h"
#include "protocol/KelvoTransport.h"
#include "protocol/support/CountingCipher.h"

namespace Kelvox::Testing {

class GameServerFixture : public ::testing::Test {
 protected:
  static constexpr int GamePort = 30003;

  GameServerFixture();

  Network::KelvoTransport::Environment Environment();
  // Connects a client and accepts it on the server side; the stream stays in clear.
  void Connect();
  // Connects and runs the whole opening into `phase`, the client on a thread of its own.
  void Open(uint8_t phase = Network::KelvoTransport::GameLoginPhase);
  // Runs `client` on its own thread while `server` scripts the other side here; rethrows the client's failure.
  void Together(const std::function<void()>& client, const std::function<void()>& server);
  // Runs `client` on its own thread while `server` plays; returns the client's failure (null when none).
  std::exception_ptr ClientFailure(const std::function<void()>& client, const std::function<void()>& server);

  static std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

  DevServer::LoopbackAddress address_;
  DevServer::DevServer server_;
  Platform::ManualClock clock_;
  CountingCipher cipher_;
  std::unique_ptr<Network::KelvoTransport> client_;
  std::unique_ptr<DevServer::DevConnection> peer_;
};

}  // namespace Kelvox::Testing
