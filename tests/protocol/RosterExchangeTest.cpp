/*
 * Runs the empire, creation and deletion requests of a KelvoChannel against a scripted server and
 * checks the bytes sent, the text or error that comes back, and the roster left afterwards. A test
 * builds the server's answer from the packet helpers, Exchange opens a channel and plays request
 * and answer against each other, and the test then compares the Outcome. Refused requests skip the
 * server's side and only have to show that nothing was sent. Each case opens its own channel, so
 * no roster carries over from the case before.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "protocol/support/LoginChannelFixture.h"

namespace Kelvox::Testing {
namespace {

using Network::KelvoChannel;
using Platform::ByteWriter;
using Platform::Error;
using Platform::ErrorKind;

// The texts are compared in full, so rewording one in the client means changing it here too. The
// first four come back as ordinary return values, while InvalidCreation is the message of an
// error.
const char* const EmpireNeedsEmptyAccount = "Imperiul se alege pe un cont fără personaje.";
const char* const ClassUnavailable = "Clasa aleasă nu este disponibilă.";
const char* const ChooseSlotAndName = "Alege un loc liber și un nume cu 2–24 de litere sau cifre.";
const char* const EnterDeleteCode = "Introdu codul de ștergere din 7 cifre.";
const char* const InvalidCreation = "Răspuns de creare invalid.";

const RowSpec Existing{500, "Ancuta", 1, 10, 5, 5, 5, 5, 0, 0, 1000, 2000, 30003};
// The name has 24 characters, the longest allowed, so it leaves just one byte of the 25-byte name
// field in the request.
const RowSpec Newcomer{501, "Bogdan24CharactersLongXy", 2, 1, 6, 4, 3, 3, 0, 0, 3000, 4000, 30003};

// Puts several packets into one buffer in the order they are listed, so the server can send them
// in a single write and the client has to find where each one ends.
std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> packets) {
  std::vector<uint8_t> joined;
  for (const std::vector<uint8_t>& packet : packets) joined.insert(joined.end(), packet.begin(), packet.end());
  return joined;
}

// A confirmation is the header 8, the slot, and a row encoded like those of the roster. Slot and
// row are chosen separately, so a test can pair a valid row with the wrong slot or an empty row
// with the right one.
std::vector<uint8_t> CreatedPacket(uint8_t slot, const RowSpec& row) {
  return ByteWriter().U8(8).U8(slot).Raw(LoginChannelFixture::Row(row)).Take();
}

// Packets no roster exchange waits for.
std::vector<uint8_t> Unrelated(int count) {
  // Each packet is five bytes long, so Unrelated(3) gives 15 bytes that the client must step over
  // before it reaches the real answer.
  std::vector<uint8_t> packets;
  for (int i = 0; i < count; ++i) packets.insert(packets.end(), {2, 9, 0, 0, 0});
  return packets;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as which slots
// are taken.
std::vector<uint8_t> SlotsOf(const KelvoChannel::CharacterList& characters) {
  std::vector<uint8_t> slots;
  for (const KelvoChannel::Character& character : *characters) slots.push_back(character.Slot);
  return slots;
}

// Adds one scripted request and answer to the login fixture. After Exchange returns, channel_ is
// still open, so a test can look at the roster the exchange left behind.
class RosterExchangeTest : public LoginChannelFixture {
 protected:
  // Runs `exchange` on a channel whose roster holds `Existing` in slot 2 (or nothing); the server reads `sent`
  // bytes and answers with `answer`. Returns the exchange's text or error and keeps the bytes the client sent.
  struct Outcome {
    // Stays empty when the exchange throws, because the assignment is then never reached.
    std::string text;
    // Set only when the exchange failed, so tests check it before they trust the text.
    std::optional<Error> failure;
    std::vector<uint8_t> sent;
  };
  Outcome Exchange(bool withCharacter, const std::function<std::string(KelvoChannel&)>& exchange, size_t sent,
                   const std::vector<uint8_t>& answer) {
    // A row's position is its slot: the two blank rows fill slots 0 and 1, which puts Existing in
    // slot 2.
    OpenChannel(RosterPacket(withCharacter ? std::vector<RowSpec>{{}, {}, Existing} : std::vector<RowSpec>{}));
    Outcome outcome;
    outcome.failure = ChannelFailure([&] { outcome.text = exchange(*channel_); },
                                     [&](DevServer::DevConnection& peer) {
                                       // The request is read in full before the answer goes out.
                                       // The count must therefore be the exact request length: 2
                                       // bytes for an empire, 34 for a creation, 10 for a
                                       // deletion.
                                       outcome.sent = peer.Read(sent);
                                       peer.SendRaw(answer);
                                     });
    return outcome;
  }
};

// A request judged before anything is sent. The text is what the call returns, as these refusals
// are not errors.
struct GuardCase {
  const char* name;
  bool withCharacter;
  std::function<std::string(KelvoChannel&)> exchange;
  const char* text;
};

TEST_F(RosterExchangeTest, RefusedRequestsAnswerTheUserAndSendNothing) {
  // Returns a callable that holds its own copy of the value. It runs long after this lambda has
  // returned, so capturing by reference would leave it dangling; the two helpers below copy for
  // the same reason.
  const auto empire = [](uint8_t value) { return [value](KelvoChannel& c) { return c.SetEmpire(value); }; };
  const auto create = [](uint8_t slot, std::string name, uint16_t race) {
    return [=](KelvoChannel& c) { return c.CreateCharacter(slot, name, race); };
  };
  const auto remove = [](uint8_t slot, std::string code) {
    return [=](KelvoChannel& c) { return c.DeleteCharacter(slot, code); };
  };
  // Most rows break one rule and keep the rest valid, often by the smallest step: names of 1 and
  // 25 characters around the limits of 2 and 24, codes of 6 and 8 digits around the required 7.
  const std::vector<GuardCase> cases{
      {"empire 0", false, empire(0), EmpireNeedsEmptyAccount},
      {"empire 4", false, empire(4), EmpireNeedsEmptyAccount},
      {"empire on an account with characters", true, empire(1), EmpireNeedsEmptyAccount},
      // The race is judged before the slot and the name, whatever else is wrong.
      {"race 8 with a bad slot and name", true, create(2, "a-", 8), ClassUnavailable},
      {"race 8 with a good request", false, create(0, "Valid", 8), ClassUnavailable},
      {"1-character name", false, create(0, "a", 0), ChooseSlotAndName},
      {"25-character name", false, create(0, std::string(25, 'n'), 0), ChooseSlotAndName},
      {"name with a dash", false, create(0, "ab-c", 0), ChooseSlotAndName},
      {"name with a letter beyond ASCII", false, create(0, "Ana\u0219", 0), ChooseSlotAndName},
      {"occupied slot", true, create(2, "Valid", 0), ChooseSlotAndName},
      {"slot 5", false, create(5, "Valid", 0), ChooseSlotAndName},
      {"code with a letter", true, remove(2, "12345a7"), EnterDeleteCode},
      {"6-digit code", true, remove(2, "123456"), EnterDeleteCode},
      {"8-digit code", true, remove(2, "12345678"), EnterDeleteCode},
      {"empty slot", true, remove(1, "1234567"), EnterDeleteCode},
      {"slot 5", true, remove(5, "1234567"), EnterDeleteCode},
  };
  for (const GuardCase& row : cases) {
    SCOPED_TRACE(row.name);
    OpenChannel(RosterPacket(row.withCharacter ? std::vector<RowSpec>{{}, {}, Existing} : std::vector<RowSpec>{}));
    // Counted after the opening and before the call, so the bytes the login itself sent are not
    // taken for part of the request.
    const size_t received = peer_->Received().size();
    EXPECT_EQ(row.exchange(*channel_), row.text);
    EXPECT_TRUE(SentNothingMore(received)) << "a refused request must send nothing";
  }
}

// The server's answer is a packet 90 with the stored empire, followed by a roster. The call
// succeeds only if that empire is the requested one. A roster that arrives without packet 90 ends
// the wait too, and counts as a refusal.
TEST_F(RosterExchangeTest, SetEmpireReportsWhatTheServerStored) {
  struct Case {
    const char* name;
    std::vector<uint8_t> answer;
    const char* text;
  };
  const std::vector<Case> cases{
      {"stored", Joined({{90, 1}, RosterPacket({})}), "Imperiul a fost salvat."},
      {"another empire", Joined({{90, 3}, RosterPacket({})}), "Serverul a refuzat imperiul ales."},
      {"no empire before the roster", RosterPacket({}), "Serverul a refuzat imperiul ales."},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Empire 1 is requested each time, so the stored value 1 matches and 3 does not.
    const Outcome outcome = Exchange(false, [](KelvoChannel& c) { return c.SetEmpire(1); }, 2, row.answer);
    ASSERT_FALSE(outcome.failure) << outcome.failure->what();
    EXPECT_EQ(outcome.sent, (std::vector<uint8_t>{90, 1}));
    EXPECT_EQ(outcome.text, row.text);
  }
}

// A creation is confirmed only by a filled row in the requested slot. Another slot or an empty row
// is an invalid answer and throws, while packet 9 is a refusal and returns a text: code 1 means
// the name is taken, and codes 0 and 2 both give the general refusal.
TEST_F(RosterExchangeTest, CreateSendsTheRequestAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    std::vector<uint8_t> answer;
    const char* text;  // null when the answer is a failure
    std::vector<uint8_t> slots;
  };
  // Kept in a named string because two cases store its c_str(), which must stay valid until the
  // loop has finished.
  const std::string longRefusal =
      "Serverul a refuzat crearea. Verifică numele sau așteaptă 30 de secunde după ultima creare.";
  const std::vector<Case> cases{
      {"created, kept in slot order", Joined({Unrelated(3), CreatedPacket(1, Newcomer)}), "Personajul a fost creat.",
       {1, 2}},
      {"created in another slot", CreatedPacket(3, Newcomer), nullptr, {2}},
      {"created as an empty row", CreatedPacket(1, RowSpec{}), nullptr, {2}},
      {"name taken", {9, 1}, "Numele este deja folosit.", {2}},
      {"refused", {9, 0}, longRefusal.c_str(), {2}},
      {"refused for another reason", {9, 2}, longRefusal.c_str(), {2}},
  };
  // The parts add up to 1 + 1 + 25 + 2 + 5 = 34 bytes, the count the server reads: header, slot,
  // name field, race and five zero bytes.
  const std::vector<uint8_t> request =
      ByteWriter().U8(4).U8(1).Field(Newcomer.name, 25).U16(2).Zeros(5).Take();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Outcome outcome =
        Exchange(true, [](KelvoChannel& c) { return c.CreateCharacter(1, Newcomer.name, 2); }, 34, row.answer);
    // Checked before the outcomes part ways, since the request is the same whatever the server
    // answers.
    EXPECT_EQ(outcome.sent, request);
    if (row.text == nullptr) {
      ASSERT_TRUE(outcome.failure);
      EXPECT_EQ(outcome.failure->Kind(), ErrorKind::InvalidData);
      EXPECT_STREQ(outcome.failure->what(), InvalidCreation);
    } else {
      ASSERT_FALSE(outcome.failure) << outcome.failure->what();
      EXPECT_EQ(outcome.text, row.text);
    }
    // Checked after failures too: only a valid confirmation may change the roster, so every other
    // answer leaves just slot 2.
    EXPECT_EQ(SlotsOf(channel_->Characters()), row.slots);
  }
}

TEST_F(RosterExchangeTest, AChangedRosterLeavesEarlierSnapshotsAsTheyWere) {
  OpenChannel(RosterPacket({{}, {}, Existing}));
  // Taken before the creation and held across it, as a caller still showing the old list would do.
  const KelvoChannel::CharacterList before = channel_->Characters();
  Together([&] { EXPECT_EQ(channel_->CreateCharacter(0, Newcomer.name, 2), "Personajul a fost creat."); },
           [&] {
             peer_->Read(34);
             peer_->SendRaw(CreatedPacket(0, Newcomer));
           });
  // If the creation edited the list in place, this snapshot would now read 0 and 2.
  EXPECT_EQ(SlotsOf(before), (std::vector<uint8_t>{2}));
  ASSERT_EQ(SlotsOf(channel_->Characters()), (std::vector<uint8_t>{0, 2}));
  // The new character has slot 0 and the list is in slot order, so it stands in front of the one
  // in slot 2.
  const KelvoChannel::Character& added = channel_->Characters()->front();
  EXPECT_EQ(added.Name, Newcomer.name);
  EXPECT_EQ(added.Race, Newcomer.race);
  EXPECT_EQ(added.X, Newcomer.x);
}

// The confirmation has to name the slot that was asked for. Packet 10 with slot 2 removes the
// character, the same packet with slot 3 throws and leaves it in place, and the single byte 11 is
// a refusal returned as text.
TEST_F(RosterExchangeTest, DeleteSendsTheCodeAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    std::vector<uint8_t> answer;
    const char* text;
    std::vector<uint8_t> slots;
  };
  const std::vector<Case> cases{
      {"deleted", Joined({Unrelated(2), {10, 2}}), "Personajul a fost șters.", {}},
      {"another slot", {10, 3}, nullptr, {2}},
      {"refused", {11}, "Ștergerea a fost refuzată. Verifică codul și regulile serverului.", {2}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Outcome outcome =
        Exchange(true, [](KelvoChannel& c) { return c.DeleteCharacter(2, "7654321"); }, 10, row.answer);
    // Header 5, the slot, the seven digits as characters and a closing zero: 1 + 1 + 7 + 1 = 10
    // bytes.
    EXPECT_EQ(outcome.sent, (std::vector<uint8_t>{5, 2, '7', '6', '5', '4', '3', '2', '1', 0}));
    if (row.text == nullptr) {
      ASSERT_TRUE(outcome.failure);
      EXPECT_EQ(outcome.failure->Kind(), ErrorKind::InvalidData);
      EXPECT_STREQ(outcome.failure->what(), "Răspuns de ștergere invalid.");
    } else {
      ASSERT_FALSE(outcome.failure) << outcome.failure->what();
      EXPECT_EQ(outcome.text, row.text);
    }
    EXPECT_EQ(SlotsOf(channel_->Characters()), row.slots);
  }
}

// The limit keeps an exchange from waiting forever on a server that keeps sending other packets.
// Running out of packets is an error and not a refusal, since the server never said what became of
// the request.
TEST_F(RosterExchangeTest, ExchangesGiveUpAfterSixtyFourPacketsWithoutAnAnswer) {
  struct Case {
    const char* name;
    bool withCharacter;
    std::function<std::string(KelvoChannel&)> exchange;
    size_t sent;
    const char* message;
  };
  const std::vector<Case> cases{
      {"empire", false, [](KelvoChannel& c) { return c.SetEmpire(2); }, 2,
       "The channel did not send the character roster."},
      {"create", false, [](KelvoChannel& c) { return c.CreateCharacter(0, "Valid", 0); }, 34,
       "Serverul nu a confirmat crearea."},
      {"delete", true, [](KelvoChannel& c) { return c.DeleteCharacter(2, "1234567"); }, 10,
       "Serverul nu a confirmat ștergerea."},
  };
  // The unrelated packets use up all 64 reads, so the roster is the 65th packet. With a limit just
  // one higher, the empire case would reach it and return a text instead of failing.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The answer after the 64 others is never read.
    const Outcome outcome =
        Exchange(row.withCharacter, row.exchange, row.sent, Joined({Unrelated(64), RosterPacket({}), {9, 1}, {11}}));
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->Kind(), ErrorKind::InvalidData);
    EXPECT_STREQ(outcome.failure->what(), row.message);
  }
}

}  // namespace
}  // namespace Kelvox::Testing
