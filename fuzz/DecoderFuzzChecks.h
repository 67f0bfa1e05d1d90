#pragma once
// The entry of each decoder fuzzer, one input at a time: the bytes go to the decoder, which must hand out
// well-formed events or raise a Kelvox::Platform::Error, and nothing else. The fuzzers abort on a broken
// property; the corpus replay test runs the same entries over the saved corpora on every build.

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

#include "FuzzSupport.h"
#include "platform/core/Error.h"
#include "platform/core/MonotonicClock.h"
#include "platform/net/MemoryByteStream.h"
#include "platform/text/Utf8.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoTransport.h"

#include "ClearCipher.h"

namespace Kelvox::Fuzz {

using Network::KelvoChannel;
using Network::WorldEvent;
using Network::WorldKind;

inline bool IsCleanText(const std::string& text) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return text.find('\0') == std::string::npos && Platform::Text::DecodeUtf8Strict(bytes).has_value();
}

// What every decoded event must be: a kind of the enumeration that the decoder makes (CharacterSelect comes
// only from the world reader), with texts that are well-formed UTF-8 without NUL.
inline Failure CheckEvent(const WorldEvent& event, bool fromWorldReader) {
  const auto kind = static_cast<int32_t>(event.Kind);
  if (kind < 0 || kind >= Network::WorldKindCount) return "event kind outside the enumeration";
  if (event.Kind == WorldKind::CharacterSelect && !fromWorldReader) return "Dispatch made a CharacterSelect event";
  if (!IsCleanText(event.Text) || !IsCleanText(event.Sender)) return "event text is not clean UTF-8";
  if (event.Shop && (event.Shop->empty() || event.Shop->size() > 6)) return "shop with an impossible tab count";
  if (event.Refine && event.Refine->Materials.size() > Network::RefineOffer::MaxMaterials) return "too many materials";
  return std::nullopt;
}

// Runs `decode` with a receiver that checks each event. Errors of the kinds in `allowed` end the input
// quietly; any other exception is the finding.
template <class Decode>
Failure RunDecoder(Decode&& decode, std::span<const Platform::ErrorKind> allowed, bool fromWorldReader = false) {
  Failure broken;
  try {
    decode([&](const WorldEvent& event) {
      if (!broken) broken = CheckEvent(event, fromWorldReader);
    });
  } catch (const Platform::Error& error) {
    const bool expected = allowed.empty() || std::ranges::find(allowed, error.Kind()) != allowed.end();
    if (!expected) return std::string("decoder raised ") + std::string(error.TypeName()) + ": " + error.what();
  } catch (const std::exception& error) {
    return std::string("unexpected exception: ") + error.what();
  } catch (...) {
    return "unexpected exception of an unknown type";
  }
  return broken;
}

// A decoder's own failures are invalid data (a named message) or an argument error (a field past the end).
inline constexpr std::array<Platform::ErrorKind, 2> DecoderErrors{Platform::ErrorKind::InvalidData,
                                                                  Platform::ErrorKind::Argument};

// fuzz_dispatch: the first byte is the header, the rest the body.
inline Failure FuzzDispatch(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  return RunDecoder([&](auto receive) { KelvoChannel::Dispatch(data[0], data.subspan(1), receive); }, DecoderErrors);
}

inline Failure FuzzShop(std::span<const uint8_t> data) {
  return RunDecoder([&](auto receive) { KelvoChannel::DispatchShop(data, receive); }, DecoderErrors);
}

inline Failure FuzzMessenger(std::span<const uint8_t> data) {
  return RunDecoder([&](auto receive) { KelvoChannel::DispatchMessenger(data, receive); }, DecoderErrors);
}

// fuzz_quest: the first byte's bit 0 picks the quest record (81) or the quest dialog (45).
inline Failure FuzzQuest(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const uint8_t header = (data[0] & 1) == 0 ? 81 : 45;
  return RunDecoder([&](auto receive) { KelvoChannel::Dispatch(header, data.subspan(1), receive); }, DecoderErrors);
}

// fuzz_records: the first byte picks the reader, the rest is its input (for the offset readers, the second
// byte is the offset).
inline Failure FuzzRecords(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const std::span<const uint8_t> bytes = data.subspan(1);
  const auto offsetAndRest = [&]() -> std::pair<size_t, std::span<const uint8_t>> {
    if (bytes.empty()) return {0, bytes};
    return {bytes[0], bytes.subspan(1)};
  };
  return RunDecoder(
      [&](auto receive) {
        switch (data[0] % 9) {
          case 0:
          case 1: {
            const Network::RefineOffer offer = KelvoChannel::ReadRefineOffer(bytes, data[0] % 9 == 1);
            if (offer.Materials.size() > Network::RefineOffer::MaxMaterials)
              throw std::logic_error("too many materials");
            return;
          }
          case 2: {
            const std::vector<Network::ChestReward> rewards = KelvoChannel::ReadChestContents(bytes);
            if (rewards.size() != bytes.size() / Network::ChestReward::WireBytes) throw std::logic_error("chest count");
            KelvoChannel::Dispatch(219, bytes, receive);
            return;
          }
          case 3:
            KelvoChannel::ReadExchange(bytes);
            return;
          case 4: {
            const auto [offset, rest] = offsetAndRest();
            KelvoChannel::ReadItemDetails(rest, offset);
            KelvoChannel::SwitchbotItemDetails(rest, offset);
            return;
          }
          case 5:
            if (!IsCleanText(KelvoChannel::GuildText(bytes))) throw std::logic_error("guild text is not clean");
            return;
          case 6:
            KelvoChannel::Dispatch(130, bytes, receive);
            return;
          default: {
            const Network::ShopOffer offer = KelvoChannel::ReadShopOffer(bytes, data[0] % 9 == 8);
            if (!offer.Details) throw std::logic_error("offer without details");
            return;
          }
        }
      },
      DecoderErrors);
}

// A channel reading the bytes as the server's stream, in clear.
inline std::unique_ptr<KelvoChannel> ClearWorldChannel(std::span<const uint8_t> data) {
  static const Platform::ManualClock clock;
  auto stream = std::make_unique<Platform::MemoryByteStream>(std::vector<uint8_t>(data.begin(), data.end()));
  return std::make_unique<KelvoChannel>(
      std::make_unique<Network::KelvoTransport>(std::move(stream), ClearCipher(), clock));
}

// fuzz_framer: the bytes are the server's stream in clear; the world reader cuts and decodes packets until the
// stream fails or ends. Any error kind may end it: the reader raises end of stream, invalid data and the rest.
inline Failure FuzzFramer(std::span<const uint8_t> data) {
  const std::unique_ptr<KelvoChannel> channel = ClearWorldChannel(data);
  return RunDecoder(
      [&](auto receive) {
        // Each packet takes at least its header byte, so this ends with the input at the latest.
        for (;;) channel->ReadWorld(receive);
      },
      {}, true);
}

}  // namespace Kelvox::Fuzz
