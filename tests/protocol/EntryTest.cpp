/*
 * Plays the server's side of entering the world: the client selects a character, enters the game
 * phase and reads positions, while a scripted peer answers. Most tests go through Play, directly
 * or by way of Selected and Entered; it lets the server read the client's request, then sends the
 * prepared packets, leaving the request in sent_ and the decoded events in events_. Play appends
 * to events_ without clearing it, so a test that counts events over several rounds has to clear it
 * itself. SetUp opens the first channel, and the tables that select or enter repeatedly open a new
 * one for each further row.
 */
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ByteReader.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "protocol/support/LoginChannelFixture.h"

namespace Kelvox::Testing {
namespace {

using Network::KelvoChannel;
using Network::KelvoTransport;
using Network::WorldEvent;
using Network::WorldKind;
using Platform::ByteReader;
using Platform::ByteWriter;
using Platform::Error;
using Platform::ErrorKind;

// Filler for bytes outside the fields under test. It is not zero, so a field read from a wrong
// offset gives a visibly wrong value.
constexpr uint8_t Junk = 0xEE;

// Five bytes in all. Select and Enter both hand this packet on as a Remove event, which makes it a
// handy marker for what was read and in which order.
std::vector<uint8_t> RemovePacket(uint32_t vid) { return ByteWriter().U8(2).U32(vid).Take(); }
std::vector<uint8_t> PhasePacket(uint8_t phase) { return {253, phase}; }

// A main-character packet of 45 bytes: vid, race, name, then x and y at 31 and skill group at 44.
std::vector<uint8_t> Main113(uint32_t vid, std::string_view name, int32_t x, int32_t y) {
  ByteWriter packet;
  // The size and offsets count from after the header byte: 4 + 2 + 25 puts x at 31 and y at 35,
  // and five filler bytes from 39 put the skill group at 44.
  packet.U8(113).U32(vid).U16(7).Field(name, 25).I32(x).I32(y);
  for (int i = 0; i < 5; ++i) packet.U8(Junk);
  return packet.U8(1).Take();
}

// Puts the packets end to end with nothing between them, so the client has to find each boundary
// from the packets themselves.
std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> packets) {
  std::vector<uint8_t> joined;
  for (const std::vector<uint8_t>& packet : packets) joined.insert(joined.end(), packet.begin(), packet.end());
  return joined;
}

class EntryTest : public LoginChannelFixture {
 protected:
  // The roster holds a single character, the one that the tests select with index 0.
  void SetUp() override { OpenChannel(RosterPacket({Existing()})); }

  static RowSpec Existing() { return {900, "Mara", 2, 30, 1, 1, 1, 1, 0, 0, 10, 20, 30003}; }

  // Runs `client` while the server reads `sent` bytes, then sends `packets`; keeps what was sent and the events.
  std::optional<Error> Play(const std::function<void(KelvoChannel::Receive)>& client, size_t sent,
                            const std::vector<uint8_t>& packets) {
    const auto receive = [this](const WorldEvent& event) { events_.push_back(event); };
    return ChannelFailure([&] { client(receive); },
                          [&](DevServer::DevConnection& peer) {
                            // The request is read before anything is sent, so `sent` has to match
                            // the length of what the client writes: 2 bytes for Select, EnterBytes
                            // for Enter.
                            sent_ = peer.Read(sent);
                            peer.SendRaw(packets);
                          });
  }

  KelvoChannel::Position Selected(const std::vector<uint8_t>& packets) {
    KelvoChannel::Position position;
    const std::optional<Error> failure =
        Play([&](KelvoChannel::Receive receive) { position = channel_->Select(0, receive); }, 2, packets);
    // The message is evaluated only when the check fails, so an empty `failure` is not
    // dereferenced. The test then goes on with a default position.
    EXPECT_FALSE(failure) << failure->what();
    return position;
  }

  // Header 241 and two text fields of 33 bytes make 67, and the single byte of packet 10 follows.
  static constexpr size_t EnterBytes = 67 + 1;
  // `position` goes in as the starting point and is replaced by what Enter returns. If Enter
  // throws, the assignment is skipped.
  std::optional<Error> Entered(KelvoChannel::Position& position, const std::vector<uint8_t>& packets,
                               const std::string& language = "en") {
    return Play([&](KelvoChannel::Receive receive) {
      position = channel_->Enter(position, receive, language, KelvoChannel::ReleaseVersion);
    }, EnterBytes, packets);
  }

  std::vector<WorldEvent> events_;
  std::vector<uint8_t> sent_;
};

// One form of the packet, named after its header, with the values that Select must return for it.
struct MainCase {
  const char* name;
  std::vector<uint8_t> packet;
  std::string music;
  float volume;
  int32_t x;
  int32_t y;
  uint8_t skillGroup;
};

TEST_F(EntryTest, SelectDecodesEachFormOfTheMainCharacter) {
  // The three forms begin alike with id, race and name. The writer is returned unfinished so that
  // each row can append its own tail.
  const auto head = [](uint8_t header) {
    ByteWriter packet;
    packet.U8(header).U32(0xC0FFEE).U16(7).Field("Mara", 25);
    return packet;
  };
  std::vector<MainCase> cases;
  // This form carries neither music nor volume, so an empty name and a volume of 1.0 are expected.
  cases.push_back({"113", Main113(0xC0FFEE, "Mara", -300, 400), "", 1.0f, -300, 400, 1});
  // In 137 the bytes at 56 are the x coordinate, never a volume.
  cases.push_back({"137", head(137).Field("field.mp3", 25).I32(5000).I32(-6000).Zeros(5).U8(2).Take(),
                   "field.mp3", 1.0f, 5000, -6000, 2});
  // Here a volume does sit at 56, between the music name and the coordinates, which moves x to 60
  // and y to 64.
  cases.push_back({"138", head(138).Field("cave.mp3", 25).F32(0.25f).I32(7).I32(8).Zeros(5).U8(3).Take(), "cave.mp3",
                   0.25f, 7, 8, 3});
  for (const MainCase& row : cases) {
    SCOPED_TRACE(row.name);
    // SetUp has already opened the channel for the first row. A fresh one for each later row keeps
    // state from the previous selection out of it.
    if (&row != &cases.front()) OpenChannel(RosterPacket({Existing()}));
    const KelvoChannel::Position position = Selected(row.packet);
    // The request is header 6 followed by the chosen index.
    EXPECT_EQ(sent_, (std::vector<uint8_t>{6, 0}));
    EXPECT_EQ(position.Vid, 0xC0FFEEu);
    EXPECT_EQ(position.Race, 7);
    EXPECT_EQ(position.Name, "Mara");
    EXPECT_EQ(position.Music, row.music);
    EXPECT_FLOAT_EQ(position.MusicVolume, row.volume);
    EXPECT_EQ(position.X, row.x);
    EXPECT_EQ(position.Y, row.y);
    EXPECT_EQ(position.SkillGroup, row.skillGroup);
    // The main character packet names no map. These two fields are filled later, when Enter meets
    // a map command.
    EXPECT_EQ(position.MapIndex, 0);
    EXPECT_EQ(position.MapName, "");
  }
}

TEST_F(EntryTest, SelectPassesEarlierPacketsOnInOrder) {
  // Actor 31 is removed before the main character and actor 32 after it, so only 31 may appear
  // among the events.
  const KelvoChannel::Position position = Selected(Joined(
      {Chat(1, 0, "first"), {KelvoTransport::Ping}, RemovePacket(31), Main113(5, "Mara", 1, 2), RemovePacket(32)}));
  EXPECT_EQ(position.Vid, 5u);
  ASSERT_EQ(events_.size(), 2u) << "pings are no world events, and nothing after the main character is read";
  EXPECT_EQ(events_[0].Kind, WorldKind::Chat);
  EXPECT_EQ(events_[0].Text, "first");
  EXPECT_EQ(events_[1].Kind, WorldKind::Remove);
  EXPECT_EQ(events_[1].Vid, 31u);
}

TEST_F(EntryTest, SelectGivesUpAfter512OtherPackets) {
  std::vector<uint8_t> packets;
  // Each packet carries its own id and gives one event, so the count below shows that all 512 were
  // handed on before the failure.
  for (uint32_t i = 0; i < 512; ++i) {
    const std::vector<uint8_t> remove = RemovePacket(i);
    packets.insert(packets.end(), remove.begin(), remove.end());
  }
  // The main character does arrive, but as packet 513. The failure therefore comes from the limit
  // and not from a stream that ran out.
  const std::vector<uint8_t> main = Main113(5, "Mara", 1, 2);
  packets.insert(packets.end(), main.begin(), main.end());
  const std::optional<Error> failure =
      Play([&](KelvoChannel::Receive receive) { channel_->Select(0, receive); }, 2, packets);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(failure->what(), "The channel did not send the main character.");
  EXPECT_EQ(events_.size(), 512u);
}

TEST_F(EntryTest, EnterSendsTheClientTextAndReleaseThenPacket10) {
  struct Case {
    std::string language;
    std::string clientText;
  };
  // Three languages have a client text of their own. Any other value tried here, the empty one
  // included, falls back to the preview's name.
  const std::array<Case, 5> cases{{
      {"en", "Tamsko/en"},
      {"es", "Tamsko/es"},
      {"ro", "Tamsko/ro"},
      {"de", "Kelvox Map Preview.exe"},
      {"", "Kelvox Map Preview.exe"},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.language);
    if (&row != &cases.front()) OpenChannel(RosterPacket({Existing()}));
    KelvoChannel::Position position;
    ASSERT_FALSE(Entered(position, PhasePacket(KelvoChannel::Playing), row.language));
    // Both texts fill 33-byte fields, and packet 10 is a lone header byte, giving the 68 bytes
    // that Play waits for.
    const std::vector<uint8_t> expected =
        ByteWriter().U8(241).Field(row.clientText, 33).Field("Tamsko/19", 33).U8(10).Take();
    EXPECT_EQ(sent_, expected);
  }
}

TEST_F(EntryTest, EnterWithoutArgumentsEntersAsThePreviewWithRelease19) {
  KelvoChannel::Position position;
  const std::optional<Error> failure = Play([&](KelvoChannel::Receive receive) { position = channel_->Enter(receive); },
                                            EnterBytes, PhasePacket(KelvoChannel::Playing));
  ASSERT_FALSE(failure) << failure->what();
  EXPECT_EQ(sent_, ByteWriter().U8(241).Field("Kelvox Map Preview.exe", 33).Field("Tamsko/19", 33).U8(10).Take());
  // No position was passed in and no map command arrived, so the result equals a default one.
  EXPECT_EQ(position, KelvoChannel::Position{});
}

TEST_F(EntryTest, EnterPassesOtherPacketsOnAndEndsOnTheGamePhase) {
  KelvoChannel::Position position;
  // Set beforehand to show that Enter keeps what Select found when no map command changes it.
  position.Vid = 5;
  position.X = 1;
  ASSERT_FALSE(Entered(position, Joined({PhasePacket(4), PhasePacket(6), RemovePacket(8),
                                         PhasePacket(KelvoChannel::Playing), RemovePacket(9)})));
  EXPECT_EQ(position.Vid, 5u);
  EXPECT_EQ(position.X, 1);
  ASSERT_EQ(events_.size(), 2u) << "phase 4 gives nothing, and nothing after phase 5 is read";
  // This event comes from phase 6. A phase packet carries no actor id, so Vid is 0.
  EXPECT_EQ(events_[0].Kind, WorldKind::Dead);
  EXPECT_EQ(events_[0].Vid, 0u);
  EXPECT_EQ(events_[1].Kind, WorldKind::Remove);
}

// One chat line sent before the game phase, and what must become of it: applied to the position or
// handed on as chat.
struct MapCase {
  const char* name;
  uint8_t type;
  uint32_t sender;
  std::string text;
  bool applied;  // the map and point came from the command
  bool passedOn;  // the line reached receive as a Chat
};

TEST_F(EntryTest, EnterAppliesTheMapCommandOnlyFromTheServer) {
  // The command counts only with chat type 5, sender 0 and the word followed by a space. Each
  // later row breaks one of these conditions, and its line must then reach the receiver as
  // ordinary chat.
  const std::vector<MapCase> cases{
      {"the command", 5, 0, "TamskWorldMap 12 m -100 200", true, false},
      {"from a player", 5, 9, "TamskWorldMap 12 m -100 200", false, true},
      {"another chat type", 1, 0, "TamskWorldMap 12 m -100 200", false, true},
      {"another command text", 5, 0, "Welcome", false, true},
      {"the word without a space", 5, 0, "TamskWorldMap", false, true},
  };
  for (const MapCase& row : cases) {
    SCOPED_TRACE(row.name);
    if (&row != &cases.front()) OpenChannel(RosterPacket({Existing()}));
    // The events of earlier rows are still in the list and would spoil the count below.
    events_.clear();
    KelvoChannel::Position position;
    position.Vid = 5;
    position.Name = "Mara";
    position.X = 1;
    position.Y = 2;
    ASSERT_FALSE(Entered(position, Joined({Chat(row.type, row.sender, row.text), PhasePacket(5)})));
    EXPECT_EQ(position.Vid, 5u);
    EXPECT_EQ(position.Name, "Mara");
    // When the line is not applied, the map fields keep their defaults and the point stays at the
    // 1, 2 set above.
    EXPECT_EQ(position.MapIndex, row.applied ? 12 : 0);
    EXPECT_EQ(position.MapName, row.applied ? "m" : "");
    EXPECT_EQ(position.X, row.applied ? -100 : 1);
    EXPECT_EQ(position.Y, row.applied ? 200 : 2);
    ASSERT_EQ(events_.size(), row.passedOn ? 1u : 0u);
    if (!row.passedOn) continue;
    EXPECT_EQ(events_[0].Kind, WorldKind::Chat);
    EXPECT_EQ(events_[0].Vid, row.sender);
    EXPECT_EQ(events_[0].Text, row.text);
  }
}

TEST_F(EntryTest, EnterFailsOnAMalformedMapCommandOrAServerFailure) {
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    const char* message;
  };
  // In the last row the control bytes 0x01 and 0x1B each come out as a question mark, and the zero
  // bytes after them end the text.
  const std::vector<Case> cases{
      {"malformed command", Chat(5, 0, "TamskWorldMap 0 m 1 2"), "Invalid TamskWorldMap command."},
      {"failure text", Status("MAINT"), "MAINT"},
      {"failure text with controls", ByteWriter().U8(7).U8('M').U8(0x01).U8('X').U8(0x1B).Zeros(5).Take(), "M?X?"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    if (&row != &cases.front()) OpenChannel(RosterPacket({Existing()}));
    KelvoChannel::Position position;
    // The game phase follows each bad packet, so an Enter that merely skipped the packet would
    // succeed and fail this test.
    const std::optional<Error> failure = Entered(position, Joined({row.packet, PhasePacket(5)}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Kind(), ErrorKind::InvalidData);
    EXPECT_STREQ(failure->what(), row.message);
  }
}

TEST_F(EntryTest, EnterGivesUpAfter4096OtherPackets) {
  std::vector<uint8_t> packets;
  // Phase 4 gives no event but still counts towards the limit, so the game phase in packet 4097
  // comes too late.
  for (int i = 0; i < 4096; ++i) packets.insert(packets.end(), {253, 4});
  packets.insert(packets.end(), {253, 5});
  KelvoChannel::Position position;
  const std::optional<Error> failure = Entered(position, packets);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(failure->what(), "The channel did not enter the game phase.");
}

// Covers both packets that can tell where the main actor stands; other packets and other actors
// must give nullopt.
TEST_F(EntryTest, ReadPositionFindsTheMainActorInAnAddOrASyncList) {
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    std::optional<std::pair<int32_t, int32_t>> point;
  };
  const auto add = [](uint32_t vid, int32_t x, int32_t y) {
    ByteWriter packet;
    // The id, a float and the two coordinates take 16 bytes, and 18 filler bytes complete the
    // 34-byte body.
    packet.U8(1).U32(vid).F32(90.0f).I32(x).I32(y);
    for (int i = 0; i < 18; ++i) packet.U8(Junk);
    return packet.Take();
  };
  const auto sync = [](std::initializer_list<std::array<int32_t, 3>> records, size_t extra) {
    ByteWriter body;
    for (const auto& record : records) body.U32(static_cast<uint32_t>(record[0])).I32(record[1]).I32(record[2]);
    // An `extra` of 8 writes the id 42 twice, four bytes short of a whole 12-byte record.
    for (size_t i = 0; i < extra; i += 4) body.U32(42);
    return Prefixed(5, body.Data());
  };
  // The sync list holds actor 42 twice, and the first match must win: 70, -80 and not 0, 0.
  const std::vector<Case> cases{
      {"add of the main actor", add(42, -5, 6), std::pair{-5, 6}},
      {"add of another actor", add(43, -5, 6), std::nullopt},
      {"sync list with the main actor second", sync({{7, 1, 1}, {42, 70, -80}, {42, 0, 0}}, 0), std::pair{70, -80}},
      // The trailing bytes are no record, even when they would start with the id.
      {"sync list without it", sync({{7, 1, 1}}, 8), std::nullopt},
      {"another packet", RemovePacket(42), std::nullopt},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // All rows share one channel, so each ReadPosition call has to consume exactly the packet sent
    // here; a leftover would be read by the next row.
    peer_->SendRaw(row.packet);
    const std::optional<KelvoChannel::Position> position = channel_->ReadPosition(42);
    ASSERT_EQ(position.has_value(), row.point.has_value());
    if (!position) continue;
    EXPECT_EQ(position->Vid, 42u);
    EXPECT_EQ(position->X, row.point->first);
    EXPECT_EQ(position->Y, row.point->second);
  }
}

}  // namespace
}  // namespace Kelvox::Testing
