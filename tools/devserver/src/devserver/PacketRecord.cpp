/*
 * Appends packets under a mutex and wakes waiting threads, which test their condition against the
 * whole list again.
 */
#include "devserver/PacketRecord.h"

#include <algorithm>

namespace Kelvox::DevServer {

void PacketRecord::Add(ClientPacket packet) {
  {
    const std::lock_guard lock(mutex_);
    packets_.push_back(std::move(packet));
  }
  added_.notify_all();
}

bool PacketRecord::WaitUntil(const std::function<bool(const std::vector<ClientPacket>&)>& done,
                             std::chrono::milliseconds wait) const {
  std::unique_lock lock(mutex_);
  // `done` runs with the mutex held, so it must use the vector it is given; calling All or Of from
  // it would deadlock.
  return added_.wait_for(lock, wait, [&] { return done(packets_); });
}

std::vector<ClientPacket> PacketRecord::All() const {
  const std::lock_guard lock(mutex_);
  return packets_;
}

std::vector<ClientPacket> PacketRecord::Of(Service from) const {
  // Filters a copy, so the record keeps its packets.
  std::vector<ClientPacket> chosen = All();
  std::erase_if(chosen, [from](const ClientPacket& packet) { return packet.From != from; });
  return chosen;
}

std::vector<ClientPacket> PacketRecord::Of(Service from, uint8_t header) const {
  std::vector<ClientPacket> chosen = Of(from);
  std::erase_if(chosen, [header](const ClientPacket& packet) { return packet.Header() != header; });
  return chosen;
}

}  // namespace Kelvox::DevServer
