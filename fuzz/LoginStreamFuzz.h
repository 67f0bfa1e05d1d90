#pragma once
// What the login stream fuzzer runs on one input, shared with the corpus replay test: the first byte picks a
// reader of the login road (authentication answer, roster, roster exchanges, selection, entry, position, or the
// whole road in order), the rest is what the server sends, in clear. Only world events or a
// Kelvox::Platform::Error may come out of it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/MonotonicClock.h"
#include "platform/net/MemoryByteStream.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoLogin.h"
#include "protocol/KelvoTransport.h"

#include "ClearCipher.h"

namespace Kelvox::Fuzz {

enum class LoginReader : uint8_t { Answer, Roster, Create, Delete, Select, Enter, Position, Road, Count };

inline constexpr int PositionReads = 64;

inline std::unique_ptr<Network::KelvoTransport> ClearTransport(std::span<const uint8_t> stream) {
  static const Platform::ManualClock clock;
  auto memory = std::make_unique<Platform::MemoryByteStream>(std::vector<uint8_t>(stream.begin(), stream.end()));
  return std::make_unique<Network::KelvoTransport>(std::move(memory), ClearCipher(), clock);
}

inline uint8_t FirstSlot(const Network::KelvoChannel& channel) {
  return channel.Characters()->empty() ? 0 : channel.Characters()->front().Slot;
}

// Runs one reader over the stream; it either returns or raises.
inline void ReadLoginStream(LoginReader reader, std::span<const uint8_t> stream) {
  std::unique_ptr<Network::KelvoTransport> transport = ClearTransport(stream);
  if (reader == LoginReader::Answer) {
    const std::array<uint8_t, Network::KelvoLogin::ClientKeySize> key{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    const Network::KelvoLogin::LoginReply reply = Network::KelvoLogin::ReadAnswer(*transport, key);
    // A failure packet may well say "OK"; what matters is that only an accepted reply holds key material.
    const bool keeps = reply.ClientKey.Size() == key.size() && std::ranges::equal(reply.ClientKey.Data(), key);
    if (reply.Accepted() ? reply.Status != "OK" || !keeps : reply.LoginKey != 0 || !reply.ClientKey.Empty()) {
      throw std::logic_error("the reply's status, login key and client key disagree");
    }
    return;
  }
  Network::KelvoChannel channel(std::move(transport));
  size_t seen = 0;
  const auto receive = [&seen](const Network::WorldEvent& event) { seen += 1 + event.Text.size(); };
  Network::KelvoChannel::Position position;
  switch (reader) {
    case LoginReader::Roster:
      channel.ReadCharacters();
      return;
    case LoginReader::Create:
      channel.CreateCharacter(0, "Fuzzer", 1);
      return;
    case LoginReader::Delete:
      channel.ReadCharacters();
      channel.DeleteCharacter(FirstSlot(channel), "1234567");
      return;
    case LoginReader::Select:
      channel.Select(0, receive);
      return;
    case LoginReader::Enter:
      channel.Enter(position, receive, "en", Network::KelvoChannel::ReleaseVersion);
      return;
    case LoginReader::Position:
      for (int read = 0; read < PositionReads; ++read) channel.ReadPosition(42);
      return;
    case LoginReader::Road:
      channel.ReadCharacters();
      channel.SetEmpire(1);
      channel.CreateCharacter(0, "Fuzzer", 1);
      channel.DeleteCharacter(FirstSlot(channel), "1234567");
      position = channel.Select(FirstSlot(channel), receive);
      position = channel.Enter(position, receive, "ro", Network::KelvoChannel::ReleaseVersion);
      for (int read = 0; read < PositionReads; ++read) channel.ReadPosition(position.Vid);
      return;
    case LoginReader::Answer:
    case LoginReader::Count:
      return;
  }
}

// nullopt when the input yields events or a Platform::Error; otherwise what else came out.
inline std::optional<std::string> CheckLoginStream(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const auto reader = static_cast<LoginReader>(data[0] % static_cast<uint8_t>(LoginReader::Count));
  try {
    ReadLoginStream(reader, data.subspan(1));
  } catch (const Platform::Error&) {
    return std::nullopt;
  } catch (const std::exception& error) {
    return std::string("unexpected exception: ") + error.what();
  }
  return std::nullopt;
}

}  // namespace Kelvox::Fuzz
