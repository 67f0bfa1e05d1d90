#pragma once
// Every packet the clients of the local game server sent after their openings, decrypted, byte for byte and in
// arrival order, for tests to assert on. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace Kelvox::DevServer {

enum class Service { Auth, Game };

struct ClientPacket {
  Service From = Service::Game;
  int Port = 0;        // the server port it came in on
  int Connection = 0;  // numbered from 1 per port, in accept order
  std::vector<uint8_t> Bytes{};  // the whole packet, header first
  std::chrono::nanoseconds At{};  // when it was read, on the server's clock

  uint8_t Header() const { return Bytes.empty() ? 0 : Bytes.front(); }
  // Everything after the header byte, length fields included.
  std::span<const uint8_t> Body() const { return Bytes.empty() ? std::span<const uint8_t>() : std::span(Bytes).subspan(1); }
};

class PacketRecord {
 public:
  void Add(ClientPacket packet);
  std::vector<ClientPacket> All() const;
  // The packets of one service, optionally only those with `header`.
  std::vector<ClientPacket> Of(Service from) const;
  std::vector<ClientPacket> Of(Service from, uint8_t header) const;
  // Waits up to `wait` until `done` holds for the packets so far; true when it does.
  bool WaitUntil(const std::function<bool(const std::vector<ClientPacket>&)>& done, std::chrono::milliseconds wait) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<ClientPacket> packets_;
};

}  // namespace Kelvox::DevServer
