/*
 * Wraps each accepted stream in a DevConnection that owns it; TryAccept reports a wait that ran
 * out as null, and Accept builds on it but turns that null into an exception naming the port.
 */
#include "devserver/DevServer.h"

#include <stdexcept>

namespace Kelvox::DevServer {

std::unique_ptr<DevConnection> DevServer::TryAccept(std::chrono::milliseconds wait) {
  std::unique_ptr<Platform::ByteStream> stream = listener_.Accept(wait, DevConnection::WaitLimit);
  if (!stream) return nullptr;
  return std::make_unique<DevConnection>(std::move(stream));
}

std::unique_ptr<DevConnection> DevServer::Accept(std::chrono::milliseconds wait) {
  std::unique_ptr<DevConnection> connection = TryAccept(wait);
  if (!connection) throw std::runtime_error("No client connected to port " + std::to_string(Port()) + " in time.");
  return connection;
}

}  // namespace Kelvox::DevServer
