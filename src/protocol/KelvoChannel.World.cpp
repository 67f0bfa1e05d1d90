// The world reader and the decoders of actors, the player's character, ground items and chat; the header
// table itself is IncomingDecoders, and the feature windows' decoders are in KelvoChannel.Features.cpp.

#include "protocol/KelvoChannel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"
#include "platform/text/WireText.h"
#include "protocol/IncomingDecoders.h"
#include "protocol/PacketFraming.h"

namespace Kelvox::Network {

using Platform::ByteReader;
using Platform::Error;
using Platform::ErrorKind;

namespace {

using Bytes = std::span<const uint8_t>;
using Receive = KelvoChannel::Receive;

// Packet 16 is an array of int64 indexed by point number, so point 5 sits at byte 40.
constexpr size_t PointBytes = 8;
// One record is a u32 vid followed by an int32 x and an int32 y.
constexpr size_t SyncRecordBytes = 12;
// SkillLevels reads the first two bytes of a record and steps over the other four.
constexpr size_t SkillRecordBytes = 6;
// Rotations travel in steps of five degrees.
constexpr float DegreesPerRotationStep = 5.0f;
constexpr uint8_t FishingCatchKind = 5;
constexpr uint8_t DeadPhase = 6;
// A chat line has its type, sender and a flag before the text; a whisper its type and sender name.
constexpr size_t ChatTextOffset = 6;
constexpr size_t WhisperTextOffset = 1 + IncomingDecoders::NameBytes;
constexpr const char* SkillUpEffect = "SKILLUP";

float Rotation(const ByteReader& reader, size_t offset) {
  return static_cast<float>(reader.U8(offset)) * DegreesPerRotationStep;
}

// The wire holds points as int64 while events hold int32. Clamping keeps a large value at the top
// of the range where a plain cast would wrap: 3,000,000,000 becomes 2,147,483,647 instead of
// -1,294,967,296. Negative values become 0.
int32_t ClampPoint(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// How a point of the character reaches its event: clamped into Value, raw into Amount, raw into Amount with
// the change in Delta, or as the skill-up effect.
enum class PointForm : uint8_t { Value, Amount, Gold, Effect };

// Ties a point's number on the wire to the event it is reported as. Point serves twice: as the
// index into packet 16's array and as the search key for packet 17, so one row covers both
// packets.
struct PointRow {
  uint8_t Point = 0;
  WorldKind Kind = WorldKind::Level;
  PointForm Form = PointForm::Value;
};

// In point order, which is also the order packet 16 reports them in.
constexpr auto PointRows = std::to_array<PointRow>({
    {1, WorldKind::Level, PointForm::Value},
    {3, WorldKind::Experience, PointForm::Amount},
    {4, WorldKind::NextExperience, PointForm::Amount},
    {5, WorldKind::Health, PointForm::Value},
    {6, WorldKind::MaxHealth, PointForm::Value},
    {7, WorldKind::Mana, PointForm::Value},
    {8, WorldKind::MaxMana, PointForm::Value},
    {11, WorldKind::Gold, PointForm::Gold},
    {21, WorldKind::CastingSpeed, PointForm::Value},
    {25, WorldKind::PointEffect, PointForm::Effect},
    {28, WorldKind::SkillPoints, PointForm::Value},
});

// Shared by the full report and the single change, so a point looks the same to the receiver
// whichever packet brought it. Gold 12000 after a gain of 500 gives Amount 12000 and Delta 500;
// the effect form drops both numbers and sends its text alone.
WorldEvent PointEvent(const PointRow& row, uint32_t vid, int64_t value, int64_t change) {
  WorldEvent event{.Kind = row.Kind, .Vid = vid};
  switch (row.Form) {
    case PointForm::Value:
      event.Value = ClampPoint(value);
      break;
    case PointForm::Amount:
      event.Amount = value;
      break;
    case PointForm::Gold:
      event.Amount = value;
      event.Delta = change;
      break;
    case PointForm::Effect:
      event.Text = SkillUpEffect;
      break;
  }
  return event;
}

// The angle is a float in degrees of its own here, not the one-byte step that moves use. The
// affect flags are the u64 at 26, the last field read, and travel in the Appearance object because
// WorldEvent's own fields are taken by position, race and type.
void ActorAdd(Bytes body, Receive receive) {
  const ByteReader reader(body);
  auto appearance = std::make_shared<PlayerAppearance>();
  appearance->AffectFlags = reader.U64(26);
  // Marks the flag word as really received, so a zero word can be told apart from a packet that
  // brought none, as PlayerName's does.
  appearance->HasAffectFlags = true;
  receive(WorldEvent{.Kind = WorldKind::Add,
                     .Vid = reader.U32(0),
                     .X = reader.I32(8),
                     .Y = reader.I32(12),
                     .Race = reader.U16(21),
                     .Type = reader.U8(20),
                     .Value = reader.U8(25),
                     .Angle = reader.F32(4),
                     .Appearance = std::move(appearance)});
}

void ActorRemove(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::Remove, .Vid = KelvoChannel::Id(body, 0)});
}

// The u32 at 15 is left out of the event: it is the server time, which
// KelvoChannel::ApplySideEffects reads from the same body when the packet is framed. The rotation
// byte at 2 counts steps, so 18 means 90 degrees.
void ActorMove(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Move,
                     .Vid = reader.U32(3),
                     .X = reader.I32(7),
                     .Y = reader.I32(11),
                     .Type = reader.U8(0),
                     .Duration = reader.I32(19),
                     .Angle = Rotation(reader, 2)});
}

// Sends one event per record, in wire order, and none for an empty body.
void ActorSync(Bytes body, Receive receive) {
  const ByteReader reader(body);
  // The test is on the end of the record, so a partial one at the tail is ignored: 30 bytes give
  // records at 0 and 12, and the next would end at 36.
  for (size_t offset = 0; offset + SyncRecordBytes <= body.size(); offset += SyncRecordBytes) {
    receive(WorldEvent{
        .Kind = WorldKind::Sync, .Vid = reader.U32(offset), .X = reader.I32(offset + 4), .Y = reader.I32(offset + 8)});
  }
}

void ActorDead(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::Dead, .Vid = KelvoChannel::Id(body, 0)});
}

// Packets 19 and 24 carry the whole look of a player, flag words included.
void PlayerLook(Bytes body, Receive receive) {
  const ByteReader reader(body);
  const uint32_t vid = reader.U32(0);
  // The guild goes out as an event of its own, ahead of the look. Its id lies between the affect
  // flags, which end at byte 22, and the alignment at 27.
  receive(WorldEvent{.Kind = WorldKind::Guild, .Vid = vid, .GuildId = reader.U32(23)});
  auto appearance = std::make_shared<PlayerAppearance>();
  appearance->Armor = reader.U16(4);
  appearance->Weapon = reader.U16(6);
  appearance->Head = reader.U16(8);
  appearance->Hair = reader.U16(10);
  appearance->StateFlags = reader.U8(14);
  // Both Has flags are set because this packet carries both words; a receiver can then take a zero
  // as a real value.
  appearance->HasStateFlags = true;
  appearance->AffectFlags = reader.U64(15);
  appearance->HasAffectFlags = true;
  appearance->Alignment = reader.I16(27);
  appearance->PkMode = reader.U8(29);
  appearance->Mount = reader.I32(30);
  receive(WorldEvent{.Kind = WorldKind::Appearance, .Vid = vid, .Appearance = std::move(appearance)});
}

// Packet 136 names a player and gives its look without the flag words.
void PlayerName(Bytes body, Receive receive) {
  const ByteReader reader(body);
  const uint32_t vid = reader.U32(0);
  // Sent before the look, so the receiver has the name first. Unlike PlayerLook, the guild id
  // rides in this event, together with the int32 at 42, and no separate Guild event follows.
  receive(WorldEvent{.Kind = WorldKind::Name,
                     .Vid = vid,
                     .GuildId = reader.U32(38),
                     .Value = reader.I32(42),
                     .Text = KelvoChannel::ReadName(reader.Slice(4, IncomingDecoders::NameBytes))});
  // The Has flags and flag words are left at their defaults, since the packet has neither; setting
  // them here would report flags that were not sent. Empire is filled in here and not by
  // PlayerLook.
  auto appearance = std::make_shared<PlayerAppearance>();
  appearance->Armor = reader.U16(29);
  appearance->Weapon = reader.U16(31);
  appearance->Head = reader.U16(33);
  appearance->Hair = reader.U16(35);
  appearance->Empire = reader.U8(37);
  appearance->Alignment = reader.I16(46);
  appearance->PkMode = reader.U8(48);
  appearance->Mount = reader.I32(49);
  receive(WorldEvent{.Kind = WorldKind::Appearance, .Vid = vid, .Appearance = std::move(appearance)});
}

void Walk(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Walk, .Vid = reader.U32(0), .Value = reader.U8(4)});
}

// The type byte comes first in this layout, which puts the vid at 1, off the usual offset 0. Fly
// starts the same way.
void Special(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Special, .Vid = reader.U32(1), .Type = reader.U8(0)});
}

void Fly(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Fly, .Vid = reader.U32(1), .TargetVid = reader.U32(5), .Type = reader.U8(0)});
}

void Pvp(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Pvp, .Vid = reader.U32(0), .TargetVid = reader.U32(4), .Type = reader.U8(8)});
}

void Target(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Target, .Vid = reader.U32(0), .Value = reader.U8(4)});
}

// The type is a single byte at 4, so the int32 amount begins unaligned at 5.
void Damage(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Damage, .Vid = reader.U32(0), .Type = reader.U8(4), .Value = reader.I32(5)});
}

void DigMotion(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{
      .Kind = WorldKind::DigMotion, .Vid = reader.U32(0), .TargetVid = reader.U32(4), .Value = reader.U8(8)});
}

// A caught fish (kind 5) names the fish in the int32; every other kind names the actor fishing.
void Fishing(Bytes body, Receive receive) {
  const ByteReader reader(body);
  const uint8_t kind = reader.U8(0);
  // Type and angle are common to all kinds; the four bytes at 1 are the part whose meaning depends
  // on the kind.
  WorldEvent event{.Kind = WorldKind::Fishing, .Type = kind, .Angle = Rotation(reader, 5)};
  if (kind == FishingCatchKind) {
    // Race holds the fish and Vid stays at its default, so a receiver has to look at Type before
    // using either.
    event.Race = reader.I32(1);
  } else {
    event.Vid = reader.U32(1);
  }
  receive(event);
}

// The position is two int32 values at 0 and 4. The four bytes at 8 are not passed on, and the u16
// at 12 goes into Value.
void Warp(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Warp, .X = reader.I32(0), .Y = reader.I32(4), .Value = reader.U16(12)});
}

// These two events concern the player's own character and so carry no vid, whereas ActorDead names
// its actor. Revived follows any change to the playing phase, not just one after a death. Other
// phases send nothing, and ReadWorld takes the change to Selecting before it gets here.
void Phase(Bytes body, Receive receive) {
  const uint8_t phase = ByteReader(body).U8(0);
  if (phase == DeadPhase) receive(WorldEvent{.Kind = WorldKind::Dead});
  if (phase == KelvoChannel::Playing) receive(WorldEvent{.Kind = WorldKind::Revived});
}

// Reports the full set twice: first as the raw array, then as one event for each table row that is
// not an effect.
void CharacterPoints(Bytes body, Receive receive) {
  const ByteReader reader(body);
  // A body of 232 bytes gives 29 values, numbered 0 to 28. That is the least the loop below needs,
  // because 28 is the highest point in PointRows and the index is unchecked; a row with a higher
  // point raises this minimum.
  auto points = std::make_shared<std::vector<int64_t>>(body.size() / PointBytes);
  for (size_t n = 0; n < points->size(); ++n) (*points)[n] = reader.I64(n * PointBytes);
  // `points` stays held here: a receiver that keeps no copy of the event lets go of it when the call returns.
  receive(WorldEvent{.Kind = WorldKind::CharacterStats, .Stats = points});
  for (const PointRow& row : PointRows) {
    // The full report is a state and not a change, so the skill-up effect is skipped here; sending
    // it would announce a skill-up with each report. For the same reason the change is passed as
    // 0, and vid 0 stands in because the packet is read for points alone.
    if (row.Form != PointForm::Effect) receive(PointEvent(row, 0, (*points)[row.Point], 0));
  }
}

// Layout: vid at 3, point number at 7, the change at 8 and the resulting value at 16.
void CharacterPointChange(Bytes body, Receive receive) {
  const ByteReader reader(body);
  const uint32_t vid = reader.U32(3);
  const uint8_t point = reader.U8(7);
  const int64_t change = reader.I64(8);
  const int64_t value = reader.I64(16);
  // Goes out for any point number, so receivers also learn of points that have no row. Amount is
  // the new value, unclamped.
  receive(WorldEvent{.Kind = WorldKind::CharacterPoint, .Vid = vid, .Type = point, .Amount = value});
  const auto* row = std::ranges::find(PointRows, point, &PointRow::Point);
  // A point with a row gets a second, specific event. Point 5 with value 900 becomes Health with
  // Value 900; point 2 has no row and ends with the general event.
  if (row != PointRows.end()) receive(PointEvent(*row, vid, value, change));
}

void SkillGroup(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::SkillGroup, .Value = ByteReader(body).U8(0)});
}

// Records hold no skill number: the position in the array is the number and is sent as Type. A
// record at byte 12 is therefore skill 2, with its first byte in Race and its second in Value. An
// incomplete record at the end is ignored.
void SkillLevels(Bytes body, Receive receive) {
  const ByteReader reader(body);
  for (size_t index = 0; (index + 1) * SkillRecordBytes <= body.size(); ++index) {
    const size_t offset = index * SkillRecordBytes;
    receive(WorldEvent{.Kind = WorldKind::SkillLevel,
                       .Race = reader.U8(offset),
                       .Type = static_cast<int32_t>(index),
                       .Value = reader.U8(offset + 1)});
  }
}

// X is the slot's position in all three quick slot events; the swap puts the second position in Y.
void QuickSlotSet(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::QuickSlotSet, .X = reader.U8(0), .Type = reader.U8(1), .Value = reader.U8(2)});
}

void QuickSlotDelete(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::QuickSlotDelete, .X = ByteReader(body).U8(0)});
}

void QuickSlotSwap(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::QuickSlotSwap, .X = reader.U8(0), .Y = reader.U8(1)});
}

// Type (int32 at 0) and X (byte at 4) are the pair AffectRemove sends as well, so they are what
// links a removal to an earlier add. Race is borrowed for the int32 at 9.
void AffectAdd(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::AffectAdd,
                     .X = reader.U8(4),
                     .Race = reader.I32(9),
                     .Type = reader.I32(0),
                     .Value = reader.I32(5),
                     .Duration = reader.I32(13)});
}

void AffectRemove(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::AffectRemove, .X = reader.U8(4), .Type = reader.I32(0)});
}

// The position comes first and the vid only at 12, after four bytes that are not read. Race
// carries the int32 at 16.
void GroundItemAdd(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::GroundAdd,
                     .Vid = reader.U32(12),
                     .X = reader.I32(0),
                     .Y = reader.I32(4),
                     .Race = reader.I32(16)});
}

void GroundItemRemove(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::GroundRemove, .Vid = KelvoChannel::Id(body, 0)});
}

void GroundItemOwner(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::GroundOwner,
                     .Vid = reader.U32(0),
                     .Text = KelvoChannel::ReadName(reader.Slice(4, IncomingDecoders::NameBytes))});
}

void Chat(Bytes body, Receive receive) {
  // A body without the full prefix is dropped silently instead of failing in the reader and ending
  // as an error in Dispatch. Exactly six bytes pass and leave no bytes for the text.
  if (body.size() < ChatTextOffset) return;
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Chat,
                     .Vid = reader.U32(1),
                     .Type = reader.U8(0),
                     .Value = reader.U8(5),
                     .Text = KelvoChannel::ReadName(reader.From(ChatTextOffset))});
}

void Whisper(Bytes body, Receive receive) {
  // Same rule as for chat: too short for type and sender means no event.
  if (body.size() < WhisperTextOffset) return;
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::Whisper,
                     .Type = reader.U8(0),
                     .Text = KelvoChannel::ReadName(reader.From(WhisperTextOffset)),
                     .Sender = KelvoChannel::ReadName(reader.Slice(1, IncomingDecoders::NameBytes))});
}

// Links a header to its decoder; the name is what Dispatch puts in its error messages. Headers 19
// and 24 share PlayerLook but keep separate names, so an error still tells which packet it was.
constexpr auto WorldDecoders = std::to_array<IncomingDecoder>({
    {1, "ActorAdd", ActorAdd},
    {2, "ActorRemove", ActorRemove},
    {3, "ActorMove", ActorMove},
    {4, "Chat", Chat},
    {5, "ActorSync", ActorSync},
    {14, "ActorDead", ActorDead},
    {16, "CharacterPoints", CharacterPoints},
    {17, "CharacterPointChange", CharacterPointChange},
    {19, "PlayerLook", PlayerLook},
    {24, "PlayerLookUpdate", PlayerLook},
    {26, "GroundItemAdd", GroundItemAdd},
    {27, "GroundItemRemove", GroundItemRemove},
    {28, "QuickSlotSet", QuickSlotSet},
    {29, "QuickSlotDelete", QuickSlotDelete},
    {30, "QuickSlotSwap", QuickSlotSwap},
    {31, "GroundItemOwner", GroundItemOwner},
    {34, "Whisper", Whisper},
    {41, "Pvp", Pvp},
    {63, "Target", Target},
    {65, "Warp", Warp},
    {70, "Fly", Fly},
    {76, "SkillLevels", SkillLevels},
    {89, "Fishing", Fishing},
    {111, "Walk", Walk},
    {112, "SkillGroup", SkillGroup},
    {114, "Special", Special},
    {126, "AffectAdd", AffectAdd},
    {127, "AffectRemove", AffectRemove},
    {134, "DigMotion", DigMotion},
    {135, "Damage", Damage},
    {136, "PlayerName", PlayerName},
    {KelvoTransport::Phase, "Phase", Phase},
});

}  // namespace

// The span views a constexpr array at namespace scope, so it stays valid for the whole run.
std::span<const IncomingDecoder> IncomingDecoders::WorldRows() { return WorldDecoders; }

// Reads one packet and reports it before returning. The body is a view of the channel's buffer, so
// a receiver must not read another packet from this channel while it is being called.
void KelvoChannel::ReadWorld(Receive receive) {
  const Packet packet = ReadPacket();
  // Handled before Dispatch because it changes the channel's own state, which the free decoder
  // functions cannot reach.
  if (packet.Header == KelvoTransport::Phase && packet.Body.size() == 1 && packet.Body[0] == Selecting) {
    // Back on the roster: no actor of the old world drives the clock, and no command is replayed into the next.
    serverActors.clear();
    lastChatCommand.clear();
    receive(WorldEvent{.Kind = WorldKind::CharacterSelect});
    return;
  }
  Dispatch(packet.Header, packet.Body, receive);
}

// Also the entry for bodies that ReadWorld did not frame. A header without a decoder is ignored,
// which covers pings and handshakes already answered during framing if they have no row.
void KelvoChannel::Dispatch(uint8_t header, std::span<const uint8_t> body, Receive receive) {
  const IncomingDecoder* decoder = IncomingDecoders::Find(header);
  if (decoder == nullptr) return;
  // Select and Enter hand over bodies too, so the framing's sizes are checked here rather than assumed.
  const FrameRule& rule = PacketFraming::Rule(header);
  // Only fixed frames have one right size to compare with. Other kinds depend on the decoder's own
  // length tests and on the reader's errors.
  if (rule.Kind == FrameKind::Fixed && body.size() != rule.Size) {
    throw Error(ErrorKind::Argument, fmt::format("Game packet {0} ({1}) needs a {2}-byte body, not {3} bytes.", header,
                                                 decoder->Name, rule.Size, body.size()));
  }
  // Adds the packet's header and name to a reader's Argument error; other kinds pass through
  // unchanged. Decoders send events as they go, so those delivered before a failure are not taken
  // back.
  try {
    decoder->Run(body, receive);
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::Argument) throw;
    throw Error(ErrorKind::Argument,
                fmt::format("Game packet {0} ({1}) is too short: {2}", header, decoder->Name, error.what()));
  }
}

uint32_t KelvoChannel::Id(std::span<const uint8_t> body, size_t offset) { return ByteReader(body).U32(offset); }

int32_t KelvoChannel::Int32(std::span<const uint8_t> body, size_t offset) { return ByteReader(body).I32(offset); }

// Reads the full int64 before clamping; reading the low four bytes alone would turn large values
// into unrelated ones.
int32_t KelvoChannel::Point(std::span<const uint8_t> body, size_t offset) {
  return ClampPoint(ByteReader(body).I64(offset));
}

// The cell follows one leading byte, hence offset 1.
uint16_t KelvoChannel::InventoryCell(std::span<const uint8_t> body) { return ByteReader(body).U16(1); }

std::string KelvoChannel::ReadName(std::span<const uint8_t> field) { return Platform::Text::DecodeWireText(field); }

std::string KelvoChannel::ReadText(std::span<const uint8_t> field) { return Platform::Text::DecodeWireText(field); }

}  // namespace Kelvox::Network
