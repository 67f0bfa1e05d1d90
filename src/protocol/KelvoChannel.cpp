/*
 * Cuts the incoming stream into packets: the header byte selects a frame rule, and the rule
 * decides how the body's length is found. ReadPacket wraps ReadFramed, which answers pings and
 * handshakes itself and fills the shared body_ buffer for the rest. The returned body is a view of
 * that buffer and holds only until the next read. Fixed packets also pass through
 * ApplySideEffects, which keeps the set of server-driven actors and feeds their move times to the
 * transport's clock.
 */
#include "protocol/KelvoChannel.h"

#include <fmt/format.h>

#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"
#include "protocol/PacketFraming.h"

namespace Kelvox::Network {

using Platform::Error;
using Platform::ErrorKind;

namespace {

constexpr uint8_t ActorAdd = 1;
constexpr uint8_t ActorRemove = 2;
constexpr uint8_t ActorMove = 3;
// These offsets must match the layouts the ActorAdd and ActorMove decoders read.
constexpr size_t AddTypeOffset = 20;
constexpr size_t MoveVidOffset = 3;
constexpr size_t MoveTimeOffset = 15;
// Actor types the server does not drive: NPCs (1) and players (6).
constexpr uint8_t NpcType = 1;
constexpr uint8_t PlayerType = 6;

}  // namespace

KelvoChannel::KelvoChannel(std::unique_ptr<KelvoTransport> transport) : transport_(std::move(transport)) {
  body_.reserve(4096);
}

std::span<const uint8_t> KelvoChannel::ReadBody(size_t size) {
  body_.resize(size);
  transport_->ReadInto(body_);
  return body_;
}

// The declared size counts the header, its own two bytes and the sub-header, so 4 is the minimum
// and gives a one-byte body.
std::span<const uint8_t> KelvoChannel::ReadGuild() {
  const uint16_t declared = transport_->ReadUInt16();
  if (declared < 4) throw Error(ErrorKind::InvalidData, "Invalid guild packet size.");
  const uint8_t subHeader = transport_->ReadByte();
  // This sub-header declares one byte more than the server sends.
  const uint16_t length = subHeader == PacketFraming::GuildShortSubHeader && declared == PacketFraming::GuildShortDeclared
                              ? uint16_t{21}
                              : declared;
  // The body keeps the sub-header in front: a length of 21 gives 18 bytes, 17 of them still to be
  // read.
  body_.resize(length - 3u);
  body_[0] = subHeader;
  transport_->ReadInto(std::span(body_).subspan(1));
  return body_;
}

std::span<const uint8_t> KelvoChannel::ReadQuest() {
  const uint16_t declared = transport_->ReadUInt16();
  body_.resize(PacketFraming::QuestFixedBytes);
  transport_->ReadInto(body_);
  // The last fixed byte holds the flags that give the size of the rest. With 12 variable bytes,
  // declared must be 20 or 8.
  const uint16_t variable = PacketFraming::QuestVariableBytes(body_[PacketFraming::QuestFixedBytes - 1]);
  // A declared length of 8 passes whatever the flags say; the flags still decide what is read.
  if (declared != 8 && declared != variable + 8) throw Error(ErrorKind::InvalidData, "Invalid quest packet size");
  // Growing keeps the fixed part in place but may move the buffer, so the span is taken
  // afterwards.
  body_.resize(PacketFraming::QuestFixedBytes + variable);
  transport_->ReadInto(std::span(body_).subspan(PacketFraming::QuestFixedBytes));
  return body_;
}

std::span<const uint8_t> KelvoChannel::ReadSwitchbot() {
  const int32_t length = transport_->ReadInt32();
  if (length < PacketFraming::SwitchbotMinLength || length > PacketFraming::SwitchbotMaxLength) {
    throw Error(ErrorKind::InvalidData, "Invalid switchbot packet size.");
  }
  // The length includes the header and its own four bytes. The range check comes before the cast
  // to an unsigned size.
  return ReadBody(static_cast<size_t>(length - 5));
}

KelvoChannel::Packet KelvoChannel::ReadPacket() {
  try {
    return ReadFramed();
  } catch (...) {
    // After a failure the position in the stream is unknown, so the transport is closed before the
    // error goes on.
    transport_->Dispose();
    throw;
  }
}

KelvoChannel::Packet KelvoChannel::ReadFramed() {
  const uint8_t header = transport_->ReadByte();
  const KelvoTransport::PacketLimit limit(*transport_);
  const FrameRule& rule = PacketFraming::Rule(header);
  switch (rule.Kind) {
    case FrameKind::Ping: {
      uint8_t pong = KelvoTransport::Pong;
      transport_->Write(std::span(&pong, 1));
      return {header, {}};
    }
    case FrameKind::Handshake:
      transport_->ReplyHandshake();
      return {header, {}};
    case FrameKind::Length16: {
      const uint16_t length = transport_->ReadUInt16();
      // A length of 3 covers header and length field alone and gives an empty body.
      if (length <= 2) throw Error(ErrorKind::InvalidData, fmt::format("Invalid dynamic packet {0}.", header));
      return {header, ReadBody(length - 3u)};
    }
    case FrameKind::Guild:
      return {header, ReadGuild()};
    case FrameKind::Quest:
      return {header, ReadQuest()};
    case FrameKind::Switchbot:
      return {header, ReadSwitchbot()};
    case FrameKind::Fixed: {
      const std::span<const uint8_t> body = ReadBody(rule.Size);
      // Runs before the caller sees the packet, so a closing phase surfaces as an error and not as
      // a body.
      ApplySideEffects(header, body);
      return {header, body};
    }
    case FrameKind::Unsupported:
      break;
  }
  // Nothing can resynchronise the stream after an unknown header, so the connection ends here.
  throw Error(ErrorKind::InvalidData, fmt::format("Unsupported game packet {0}.", header));
}

void KelvoChannel::ApplySideEffects(uint8_t header, std::span<const uint8_t> body) {
  const Platform::ByteReader reader(body);
  switch (header) {
    case ActorAdd: {
      const uint8_t type = reader.U8(AddTypeOffset);
      if (type != NpcType && type != PlayerType) serverActors.insert(reader.U32(0));
      return;
    }
    case ActorRemove:
      serverActors.erase(reader.U32(0));
      return;
    case ActorMove:
      // Moves of actors outside the set, NPCs and players included, leave the clock alone.
      if (serverActors.contains(reader.U32(MoveVidOffset))) transport_->ObserveServerTime(reader.U32(MoveTimeOffset));
      return;
    case KelvoTransport::Phase:
      if (reader.U8(0) == ClosedPhase) throw Error(ErrorKind::EndOfStream, ClosedMessage);
      return;
    default:
      return;
  }
}

}  // namespace Kelvox::Network
