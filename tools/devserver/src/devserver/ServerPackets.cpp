/*
 * Builds the server's packets as byte vectors and leaves sending to the caller. Each function
 * writes a header byte and then its fields in a fixed order; zero runs fill unused fields so that
 * later ones keep their offsets. Chat and ActorSync vary in length and carry their total size
 * after the header. The functions share no state, but some layouts depend on each other:
 * StampServerTime patches what ActorMove wrote, and both roster packets use WriteRow.
 */
#include "devserver/ServerPackets.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/ByteWriter.h"

namespace Kelvox::DevServer {

using Platform::ByteWriter;

namespace {

// Names accepted by GameWorld::Create have at most 24 bytes, so they fit with one byte to spare.
constexpr size_t NameField = 25;
constexpr size_t RosterTrailer = 93;
constexpr uint8_t Accepted = 1;

// A filled row adds up to 63 bytes: 4 for the id, 25 for the name and 34 for the rest. RowBytes
// has to equal that sum, because rows carry no length and an empty slot must take the same room.
void WriteRow(ByteWriter& out, const std::optional<RosterCharacter>& slot) {
  if (!slot) {
    out.Zeros(ServerPackets::RowBytes);
    return;
  }
  const RosterCharacter& character = *slot;
  out.U32(character.Id)
      .Field(character.Name, NameField)
      .U8(character.Race)
      .U8(character.Level)
      .Zeros(4)
      .U8(character.Strength)
      .U8(character.Vitality)
      .U8(character.Dexterity)
      .U8(character.Intelligence)
      .U16(character.Armor)
      .Zeros(1)
      .U16(character.Hair)
      .Zeros(4)
      .I32(character.X)
      .I32(character.Y)
      .Zeros(4)
      .U16(character.Port)
      .Zeros(1);
}

}  // namespace

std::vector<uint8_t> ServerPackets::Phase(uint8_t phase) { return One(PhaseHeader, phase); }

std::vector<uint8_t> ServerPackets::Failure(std::string_view status) {
  return ByteWriter().U8(FailureHeader).Field(status, ServerPackets::StatusBytes).Take();
}

std::vector<uint8_t> ServerPackets::AuthSuccess(uint32_t loginKey) {
  return ByteWriter().U8(AuthSuccessHeader).U32(loginKey).U8(Accepted).Take();
}

std::vector<uint8_t> ServerPackets::Empire(uint8_t empire) { return One(EmpireHeader, empire); }

std::vector<uint8_t> ServerPackets::RosterPacket(const Roster& roster) {
  ByteWriter out;
  out.U8(RosterHeader);
  // Empty slots are written too, since a row's position is the only thing that tells its slot.
  for (const std::optional<RosterCharacter>& slot : roster) WriteRow(out, slot);
  return out.Zeros(RosterTrailer).Take();
}

std::vector<uint8_t> ServerPackets::Created(uint8_t slot, const RosterCharacter& character) {
  ByteWriter out;
  out.U8(CreatedHeader).U8(slot);
  WriteRow(out, character);
  return out.Take();
}

std::vector<uint8_t> ServerPackets::One(uint8_t header, uint8_t value) { return {header, value}; }

std::vector<uint8_t> ServerPackets::Chat(uint8_t type, uint32_t sender, std::string_view text) {
  // The length counts the whole packet: header, length, type, sender, empire, text and its NUL.
  const size_t length = 1 + 2 + 1 + 4 + 1 + text.size() + 1;
  // Everything but the text takes 10 bytes, so "hello" gives 15 and the longest text is 65525
  // bytes. Without this check the cast to 16 bits would wrap.
  if (length > UINT16_MAX) throw std::runtime_error("A chat line of " + std::to_string(text.size()) + " bytes is too long.");
  return ByteWriter()
      .U8(ChatHeader)
      .U16(static_cast<uint16_t>(length))
      .U8(type)
      .U32(sender)
      .U8(0)
      .Text(text)
      .U8(0)
      .Take();
}

std::vector<uint8_t> ServerPackets::MainCharacter(const EntryScript& script, const RosterCharacter& character) {
  ByteWriter out;
  out.U8(script.MainHeader).U32(character.Id).U16(character.Race).Field(character.Name, NameField);
  // The header decides the layout. The first 32 bytes and the closing skill group are common to
  // all three; the short form totals 46 bytes, the one with music 71, and the one with volume 75.
  switch (script.MainHeader) {
    case EntryScript::ShortMainCharacter:
      out.I32(character.X).I32(character.Y).Zeros(5);
      break;
    case EntryScript::MainCharacterWithMusic:
      out.Field(script.Music, NameField).I32(character.X).I32(character.Y).Zeros(5);
      break;
    case EntryScript::MainCharacterWithVolume:
      out.Field(script.Music, NameField).F32(script.MusicVolume).I32(character.X).I32(character.Y).Zeros(5);
      break;
    default:
      throw std::runtime_error("No main-character packet has header " + std::to_string(script.MainHeader) + ".");
  }
  return out.U8(script.SkillGroup).Take();
}

std::vector<uint8_t> ServerPackets::ActorAdd(const RosterCharacter& character) {
  // Fields not named here, such as the angle and the flags, keep Actor's defaults.
  return ActorAdd(Actor{.Vid = character.Id, .Type = PlayerActor, .Race = character.Race, .X = character.X, .Y = character.Y});
}

std::vector<uint8_t> ServerPackets::ActorAdd(const Actor& actor) {
  return ByteWriter()
      .U8(ActorAddHeader)
      .U32(actor.Vid)
      .F32(actor.Angle)
      .I32(actor.X)
      .I32(actor.Y)
      .Zeros(4)
      .U8(actor.Type)
      .U16(actor.Race)
      .Zeros(2)
      .U8(actor.StateFlags)
      .U64(actor.AffectFlags)
      .Take();
}

// Four single bytes and three 4-byte fields come before the server time, which puts it at byte 16
// of 24. MoveServerTimeOffset has to follow any change to that order.
std::vector<uint8_t> ServerPackets::ActorMove(const Move& move) {
  return ByteWriter()
      .U8(ActorMoveHeader)
      .U8(move.Kind)
      .U8(0)
      .U8(move.Rotation)
      .U32(move.Vid)
      .I32(move.X)
      .I32(move.Y)
      .U32(move.ServerTime)
      .I32(move.Duration)
      .Take();
}

void ServerPackets::StampServerTime(std::vector<uint8_t>& move, uint32_t serverTime) {
  // Other packets, and moves too short to hold the time, pass through unchanged.
  if (move.size() < MoveServerTimeOffset + 4 || move.front() != ActorMoveHeader) return;
  // Written by ByteWriter so that the byte order matches the one ActorMove used.
  const std::vector<uint8_t> time = ByteWriter().U32(serverTime).Take();
  std::ranges::copy(time, move.begin() + static_cast<std::ptrdiff_t>(MoveServerTimeOffset));
}

std::vector<uint8_t> ServerPackets::ActorSync(const std::vector<SyncPoint>& points) {
  constexpr size_t PointBytes = 12;
  const size_t length = 1 + 2 + PointBytes * points.size();
  // Two points give 3 + 24 = 27 bytes. The limit is 5461 points, which make exactly 65535; one
  // more would overflow the length field.
  if (length > UINT16_MAX) throw std::runtime_error("A sync of " + std::to_string(points.size()) + " actors is too long.");
  ByteWriter out;
  out.U8(ActorSyncHeader).U16(static_cast<uint16_t>(length));
  for (const SyncPoint& point : points) out.U32(point.Vid).I32(point.X).I32(point.Y);
  return out.Take();
}

std::vector<uint8_t> ServerPackets::ActorDead(uint32_t vid) { return ByteWriter().U8(ActorDeadHeader).U32(vid).Take(); }

std::vector<uint8_t> ServerPackets::ActorRemove(uint32_t vid) {
  return ByteWriter().U8(ActorRemoveHeader).U32(vid).Take();
}

std::vector<uint8_t> ServerPackets::ActorWalk(uint32_t vid, bool walking) {
  return ByteWriter().U8(ActorWalkHeader).U32(vid).U8(walking ? 1 : 0).Take();
}

std::vector<uint8_t> ServerPackets::ActorAppearance(const Dress& dress) {
  return ByteWriter()
      .U8(ActorAppearanceHeader)
      .U32(dress.Vid)
      .U16(dress.Armor)
      .U16(dress.Weapon)
      .U16(dress.Head)
      .U16(dress.Hair)
      .Zeros(2)
      .U8(dress.StateFlags)
      .U64(dress.AffectFlags)
      .U32(dress.Guild)
      .I16(dress.Alignment)
      .U8(dress.PkMode)
      .I32(dress.Mount)
      .Take();
}

// The zero runs stand for fields that ActorAppearance writes out: 8 bytes are four 16-bit looks,
// and 7 are the alignment (2), mode (1) and mount (4).
std::vector<uint8_t> ServerPackets::PlayerName(const PlayerPlate& plate) {
  return ByteWriter()
      .U8(PlayerNameHeader)
      .U32(plate.Vid)
      .Field(plate.Name, NameField)
      .Zeros(8)  // armour, weapon, head and hair: the plain look
      .U8(plate.Empire)
      .U32(0)  // no guild
      .I32(plate.Level)
      .Zeros(7)  // neutral alignment, peaceful, on foot
      .Take();
}

// There is no count in the packet, so its size, 1 + 8 * PointCount, is fixed by the array type.
std::vector<uint8_t> ServerPackets::Points(const std::array<int64_t, PointCount>& points) {
  ByteWriter out;
  out.U8(PointsHeader);
  for (const int64_t point : points) out.I64(point);
  return out.Take();
}

std::vector<uint8_t> ServerPackets::Warp(int32_t x, int32_t y, uint16_t port) {
  return ByteWriter().U8(WarpHeader).I32(x).I32(y).Zeros(4).U16(port).Take();
}

std::vector<uint8_t> ServerPackets::AffectAdd(const Affect& affect) {
  return ByteWriter()
      .U8(AffectAddHeader)
      .I32(affect.Type)
      .U8(affect.Point)
      .I32(affect.Value)
      .I32(affect.Flag)
      .I32(affect.Duration)
      .Zeros(4)
      .Take();
}

// Sends only the type and point, the same two fields that follow the header in AffectAdd.
std::vector<uint8_t> ServerPackets::AffectRemove(int32_t type, uint8_t point) {
  return ByteWriter().U8(AffectRemoveHeader).I32(type).U8(point).Take();
}

}  // namespace Kelvox::DevServer
