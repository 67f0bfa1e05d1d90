#pragma once
// Cuts the client's side of one connection into packets by the client's packet table, records each one and
// checks the layout of its text fields. Anything the table does not know, or a field laid out otherwise, is a
// std::runtime_error that ends the session: the server accepts only what the client is meant to send.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devserver/DevConnection.h"
#include "devserver/PacketRecord.h"

namespace Kelvox::DevServer {

class ClientReader {
 public:
  static constexpr std::chrono::milliseconds StopSlice{50};

  ClientReader(DevConnection& connection, PacketRecord& record, Service service, int number,
               const std::atomic<bool>& stopping);

  // The next whole packet, header first; nullopt once the client closed the connection or the server stops.
  std::optional<std::vector<uint8_t>> Next();

  // The ASCII text of a fixed field: printable characters, then NUL bytes only. With `terminated` the field must
  // keep at least one NUL.
  static std::string AsciiField(std::span<const uint8_t> field, const char* what, bool terminated);
  // Raises unless every byte of `bytes` is zero.
  static void ExpectZeros(std::span<const uint8_t> bytes, const char* what);

 private:
  DevConnection& connection_;
  PacketRecord& record_;
  Service service_;
  int number_;
  const std::atomic<bool>& stopping_;
};

}  // namespace Kelvox::DevServer
