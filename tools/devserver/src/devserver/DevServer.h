#pragma once
// A listening port of the local game server. Tests accept one scripted connection at a time; the
// kelvox-devserver program serves each connection with a script of its own on a thread.

#include <chrono>
#include <memory>
#include <string>

#include "devserver/DevConnection.h"
#include "platform/net/TcpListener.h"

namespace Kelvox::DevServer {

class DevServer {
 public:
  DevServer(const std::string& ip, int port, int backlog = 64) : listener_(ip, port, backlog) {}

  // The next client; a std::runtime_error when none connects within `wait`.
  std::unique_ptr<DevConnection> Accept(std::chrono::milliseconds wait = DevConnection::WaitLimit);
  // The next client, or null when none connected within `wait`.
  std::unique_ptr<DevConnection> TryAccept(std::chrono::milliseconds wait);
  int Port() const { return listener_.Port(); }
  const std::string& Ip() const { return listener_.Ip(); }

 private:
  Platform::TcpListener listener_;
};

}  // namespace Kelvox::DevServer
