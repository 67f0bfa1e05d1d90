#pragma once
// Cuts the client's side of one connection into packets by the client's packet table (every command a client
// sends, with the framing of the variable ones), records each one and checks the layout of its text fields.
// Anything the table does not know, or a field laid out otherwise, is a std::runtime_error that ends the
// session: the server accepts only what the client is meant to send.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devserver/DevConnection.h"
#include "devserver/PacketRecord.h"
#include "platform/core/MonotonicClock.h"

namespace Kelvox::DevServer {

class ClientReader {
 public:
  static constexpr std::chrono::milliseconds StopSlice{50};

  // Where the packets of one connection go in the record, and the clock their times are read from.
  struct Origin {
    Service service = Service::Game;
    int port = 0;
    int connection = 0;
    const Platform::MonotonicClock* clock = nullptr;  // the system clock when null
  };

  ClientReader(DevConnection& connection, PacketRecord& record, Origin origin, const std::atomic<bool>& stopping);

  // The next whole packet, header first; nullopt once the client closed the connection, the server stops or
  // the connection was hung up.
  std::optional<std::vector<uint8_t>> Next();
  // The time on this connection's clock.
  std::chrono::nanoseconds Now() const;
  // Makes Next give up at its next slice (from any thread).
  void HangUp() { hungUp_ = true; }

  // The ASCII text of a fixed field: printable characters, then NUL bytes only. With `terminated` the field must
  // keep at least one NUL.
  static std::string AsciiField(std::span<const uint8_t> field, const char* what, bool terminated);
  // Raises unless every byte of `bytes` is zero.
  static void ExpectZeros(std::span<const uint8_t> bytes, const char* what);

 private:
  bool Ending() const { return stopping_ || hungUp_; }
  void ReadBody(uint8_t header, std::vector<uint8_t>& packet);
  void Append(std::vector<uint8_t>& packet, size_t count);

  DevConnection& connection_;
  PacketRecord& record_;
  Origin origin_;
  const std::atomic<bool>& stopping_;
  std::atomic<bool> hungUp_{false};
};

}  // namespace Kelvox::DevServer
