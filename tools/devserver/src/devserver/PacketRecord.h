#pragma once
// Every packet the clients of the local game server sent after their openings, decrypted, byte for byte and in
// arrival order, for tests to assert on. Thread-safe.

#include <cstdint>
#include <mutex>
#include <vector>

namespace Kelvox::DevServer {

enum class Service { Auth, Game };

struct ClientPacket {
  Service From = Service::Game;
  int Connection = 0;  // numbered from 1 per server, in accept order
  std::vector<uint8_t> Bytes{};  // the whole packet, header first

  uint8_t Header() const { return Bytes.empty() ? 0 : Bytes.front(); }
};

class PacketRecord {
 public:
  void Add(ClientPacket packet);
  std::vector<ClientPacket> All() const;
  // The packets of one service, optionally only those with `header`.
  std::vector<ClientPacket> Of(Service from) const;
  std::vector<ClientPacket> Of(Service from, uint8_t header) const;

 private:
  mutable std::mutex mutex_;
  std::vector<ClientPacket> packets_;
};

}  // namespace Kelvox::DevServer
