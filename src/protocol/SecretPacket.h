#pragma once
// Sends a packet that carries a secret (a password, a ticket, a deletion code): it is built straight into wiped
// memory and wiped again right after the write, also when building or writing it throws.

#include <cstddef>
#include <utility>

#include "platform/core/ByteWriter.h"
#include "platform/core/SecretBytes.h"
#include "protocol/KelvoTransport.h"

namespace Kelvox::Network {

struct SecretPacket {
  // `fill` writes the packet into a fixed ByteWriter of `size` bytes; whatever it leaves unwritten stays zero.
  template <class Fill>
  static void Send(KelvoTransport& transport, size_t size, Fill&& fill) {
    Platform::SecretBytes packet(size);
    const Platform::WipeGuard wipe(packet.Data());
    Platform::ByteWriter writer(packet.Data());
    std::forward<Fill>(fill)(writer);
    transport.Write(packet.Data());
  }
};

}  // namespace Kelvox::Network
