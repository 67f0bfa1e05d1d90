#include "protocol/support/GameServerFixture.h"

namespace Kelvox::Testing {

GameServerFixture::GameServerFixture()
    : address_(DevServer::LoopbackAddress::Claim()), server_(address_.Ip(), GamePort) {}

Network::KelvoTransport::Environment GameServerFixture::Environment() {
  Network::KelvoTransport::Environment environment;
  environment.cipher = &cipher_.Table();
  environment.clock = &clock_;
  return environment;
}

void GameServerFixture::Connect() {
  client_ = std::make_unique<Network::KelvoTransport>(address_.Ip(), GamePort, Environment());
  peer_ = server_.Accept();
}

void GameServerFixture::Open(uint8_t phase) {
  Connect();
  Together([&] { client_->Negotiate(phase); }, [&] { peer_->RunOpening(phase); });
}

std::exception_ptr GameServerFixture::ClientFailure(const std::function<void()>& client,
                                                    const std::function<void()>& server) {
  std::future<void> running = std::async(std::launch::async, client);
  std::exception_ptr serverFailure;
  try {
    server();
  } catch (...) {
    serverFailure = std::current_exception();
  }
  // The client's waits read the manual clock and never time out by themselves: when the script is over (or
  // failed) and the client still waits, closing the server's side ends its wait.
  if (serverFailure || running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    if (peer_) peer_->Close();
  }
  std::exception_ptr clientFailure;
  try {
    running.get();
  } catch (...) {
    clientFailure = std::current_exception();
  }
  if (serverFailure && !clientFailure) std::rethrow_exception(serverFailure);
  return clientFailure;
}

void GameServerFixture::Together(const std::function<void()>& client, const std::function<void()>& server) {
  if (std::exception_ptr failure = ClientFailure(client, server)) std::rethrow_exception(failure);
}

}  // namespace Kelvox::Testing
