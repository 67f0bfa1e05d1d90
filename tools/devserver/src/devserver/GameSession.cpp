/*
 * Plays the game port for one client. Run performs the opening and the login, then passes each
 * packet from the reader to Handle, which looks up its header in Rules and calls the handler if
 * the stage fits. Handlers ask the shared GameWorld, answer through Send and move stage_ on:
 * roster, selected, versioned, playing, and back to the roster on "/phase_select". Other threads
 * may send too, so Send, Hold, SendMoreHeld and Release share holdGate_, which keeps the packets
 * whole and in order.
 */
#include "devserver/GameSession.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/ServerPackets.h"

namespace Kelvox::DevServer {

using Platform::ByteReader;

namespace {

constexpr uint8_t ChatHeader = 3;
constexpr uint8_t CreateHeader = 4;
constexpr uint8_t DeleteHeader = 5;
constexpr uint8_t SelectHeader = 6;
constexpr uint8_t EnterGameHeader = 10;
constexpr uint8_t GameLoginHeader = 109;
constexpr uint8_t ClientVersionHeader = 241;
constexpr uint8_t HandshakeReplyHeader = 252;
constexpr uint8_t PongHeader = 254;
constexpr size_t LoginField = 31;
// The login fills bytes 1 to 31, so the 32-bit key starts at 32 and the client key right after it
// at 36.
constexpr size_t LoginKeyOffset = 32;
constexpr size_t ClientKeyOffset = 36;
constexpr size_t ClientKeyBytes = 16;
constexpr size_t NameField = 25;
// Header, slot and the 25-byte name take bytes 0 to 26. The race is at 27 and 28, and the padding
// runs from 29 to 33.
constexpr size_t RaceOffset = 27;
constexpr size_t CreatePadding = 5;
constexpr size_t DeleteCodeBytes = 7;
constexpr size_t ClientTextField = 33;
constexpr uint8_t NameTakenReason = 1;
constexpr uint8_t OtherRefusal = 0;
// Header, uint16 length and type before the text of a chat line, its NUL after it.
constexpr size_t ChatTextOffset = 4;
constexpr std::string_view CommandPrefix = "/";
// A reconnecting client closed its old connection just before; the old session may take a moment to see it.
constexpr std::chrono::milliseconds ReconnectGrace{500};

}  // namespace

// Handle takes the first rule with a matching header, so a header can have one rule and one stage
// only.
const std::vector<GameSession::Rule>& GameSession::Rules() {
  static const std::vector<Rule> rules{
      {ServerPackets::EmpireHeader, Stage::Roster, &GameSession::ChooseEmpire},
      {CreateHeader, Stage::Roster, &GameSession::Create},
      {DeleteHeader, Stage::Roster, &GameSession::Delete},
      {SelectHeader, Stage::Roster, &GameSession::Select},
      {ClientVersionHeader, Stage::Selected, &GameSession::Version},
      {EnterGameHeader, Stage::Versioned, &GameSession::EnterGame},
      {ChatHeader, Stage::Playing, &GameSession::Chat},
  };
  return rules;
}

GameSession::GameSession(DevConnection& connection, ClientReader& reader, GameWorld& world, Ports ports,
                         LiveSessions& live)
    : connection_(connection), reader_(reader), world_(world), ports_(ports), live_(live) {}

GameSession::~GameSession() {
  // A login refused because it is already in use belongs to another session, which must not be
  // ended here.
  if (!inSession_) return;
  live_.Remove(login_, *this);
  world_.EndSession(login_);
}

void GameSession::Send(std::span<const uint8_t> bytes) {
  const std::lock_guard lock(holdGate_);
  if (holding_) {
    // Copied, because the caller's bytes may be gone by the time Release sends them.
    deferred_.emplace_back(bytes.begin(), bytes.end());
    return;
  }
  connection_.SendRaw(bytes);
}

void GameSession::Hold(std::span<const uint8_t> packet, size_t sent) {
  const std::lock_guard lock(holdGate_);
  const size_t first = std::min(sent, packet.size());
  // During a hold the whole packet queues behind the first one and `sent` is ignored, since
  // writing any of it now would land inside the unfinished packet.
  if (holding_) {
    deferred_.emplace_back(packet.begin(), packet.end());
    return;
  }
  connection_.SendPartial(packet, first);
  holding_ = true;
  // Holding a 10-byte packet with `sent` 3 writes 3 bytes and keeps 7 at the front of deferred_.
  deferred_.emplace_back(packet.begin() + static_cast<std::ptrdiff_t>(first), packet.end());
}

void GameSession::SendMoreHeld(size_t count) {
  const std::lock_guard lock(holdGate_);
  if (!holding_ || deferred_.empty()) return;
  std::vector<uint8_t>& rest = deferred_.front();
  const size_t sent = std::min(count, rest.size());
  connection_.SendPartial(rest, sent);
  // The front entry stays even once it is empty, so later calls never run on into the packets
  // queued behind it; those wait for Release.
  rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(sent));
}

void GameSession::Release() {
  const std::lock_guard lock(holdGate_);
  // The gate is held throughout, so a Send from another thread cannot slip in between the held
  // rest and the queued packets.
  for (const std::vector<uint8_t>& bytes : deferred_) connection_.SendRaw(bytes);
  deferred_.clear();
  holding_ = false;
}

void GameSession::Run() {
  connection_.RunOpening(GameLoginPhase, OpeningHandshakes);
  // Taken right after the opening, as the moment that ServerTime matches with the opening's last
  // handshake time.
  openedAt_ = reader_.Now();
  if (!Login()) return;
  Send(ServerPackets::Phase(SelectingPhase));
  SendRoster();
  while (const std::optional<std::vector<uint8_t>> packet = reader_.Next()) Handle(*packet);
}

bool GameSession::Login() {
  const std::optional<std::vector<uint8_t>> packet = reader_.Next();
  if (!packet) return false;
  if (packet->front() != GameLoginHeader) {
    throw std::runtime_error(fmt::format("Expected the game login packet, received packet {0}.", packet->front()));
  }
  const ByteReader login(*packet);
  login_ = ClientReader::AsciiField(login.Slice(1, LoginField), "login", true);
  const bool ticketAccepted =
      world_.AcceptsTicket(login_, login.U32(LoginKeyOffset), login.Slice(ClientKeyOffset, ClientKeyBytes));
  // The world is asked for a scripted refusal only when the ticket is good, so a bad ticket does
  // not use one up.
  const std::optional<std::string> refusal =
      ticketAccepted ? world_.TakeGameLoginRefusal() : std::optional<std::string>();
  // BeginSession runs only if both earlier checks passed. Once it succeeds, the destructor has to
  // end the session.
  inSession_ = ticketAccepted && !refusal && world_.BeginSession(login_, ReconnectGrace);
  if (inSession_) {
    live_.Add(login_, *this);
    return true;
  }
  std::string_view status = "NOID";
  if (ticketAccepted) status = refusal ? std::string_view(*refusal) : GameWorld::AlreadyStatus;
  Send(ServerPackets::Failure(status));
  // Leaves the client time to read the failure and close first; it returns after one read,
  // whatever that brings.
  connection_.WaitForClose();
  return false;
}

void GameSession::Handle(const std::vector<uint8_t>& packet) {
  const uint8_t header = packet.front();
  // These replies are accepted at every stage after the login and need no answer.
  if (header == PongHeader || header == HandshakeReplyHeader) return;
  const auto rule = std::ranges::find(Rules(), header, &Rule::header);
  // In the world every other command the client sends is taken in; the record keeps it.
  if (rule == Rules().end() && stage_ == Stage::Playing) return;
  // A command that has a rule is held to its stage even in the world: packet 10 while playing is
  // an error, though an unknown one is ignored there. No rule names Ended, so after a failed
  // selection any command but the two replies above ends the session.
  if (rule == Rules().end() || rule->stage != stage_) {
    throw std::runtime_error(fmt::format("The client sent packet {0} out of turn.", header));
  }
  (this->*rule->handle)(ByteReader(packet));
}

void GameSession::SendRoster() {
  Send(ServerPackets::Empire(world_.Empire(login_)));
  Send(ServerPackets::RosterPacket(world_.Roster(login_)));
}

void GameSession::ChooseEmpire(const ByteReader& packet) {
  world_.ChooseEmpire(login_, packet.U8(1));
  SendRoster();
}

void GameSession::Create(const ByteReader& packet) {
  const uint8_t slot = packet.U8(1);
  const std::string name = ClientReader::AsciiField(packet.Slice(2, NameField), "name", true);
  ClientReader::ExpectZeros(packet.Slice(RaceOffset + 2, CreatePadding), "creation");
  switch (world_.Create(login_, slot, name, packet.U16(RaceOffset), ports_.own)) {
    case GameWorld::Creation::Created:
      // Created means the slot is now filled, which is why the lookup is dereferenced without a
      // test.
      Send(ServerPackets::Created(slot, *world_.CharacterIn(login_, slot)));
      return;
    case GameWorld::Creation::NameTaken:
      Send(ServerPackets::One(ServerPackets::CreateRefusedHeader, NameTakenReason));
      return;
    case GameWorld::Creation::Refused:
      Send(ServerPackets::One(ServerPackets::CreateRefusedHeader, OtherRefusal));
      return;
  }
}

void GameSession::Delete(const ByteReader& packet) {
  const uint8_t slot = packet.U8(1);
  // The code may fill all 7 bytes without a NUL; the byte after it, at offset 9, must be zero.
  const std::string code = ClientReader::AsciiField(packet.Slice(2, DeleteCodeBytes), "deletion code", false);
  ClientReader::ExpectZeros(packet.Slice(2 + DeleteCodeBytes, 1), "deletion");
  if (world_.Delete(login_, slot, code)) {
    Send(ServerPackets::One(ServerPackets::DeletedHeader, slot));
  } else {
    Send(std::vector<uint8_t>{ServerPackets::DeleteRefusedHeader});
  }
}

void GameSession::Select(const ByteReader& packet) {
  selected_ = world_.CharacterIn(login_, packet.U8(1));
  if (!selected_) {
    // Nothing to enter with: the server ends the session, as it does for any request it cannot serve.
    Send(ServerPackets::Phase(ClosedPhase));
    stage_ = Stage::Ended;
    return;
  }
  // Kept until the next selection, so that EnterGame plays the script chosen here even if the
  // world's entry is replaced in between.
  entry_ = world_.Entry(ports_.own);
  for (const std::vector<uint8_t>& before : entry_->BeforeMain) Send(before);
  Send(ServerPackets::MainCharacter(*entry_, entry_->Entering(*selected_)));
  stage_ = Stage::Selected;
}

void GameSession::Version(const ByteReader& packet) {
  // Called for its check alone: the two texts, at bytes 1 to 33 and 34 to 66, must be well formed
  // but are not used.
  ClientReader::AsciiField(packet.Slice(1, ClientTextField), "client text", true);
  ClientReader::AsciiField(packet.Slice(1 + ClientTextField, ClientTextField), "release", true);
  stage_ = Stage::Versioned;
}

void GameSession::EnterGame(const ByteReader&) {
  // Both entry_ and selected_ are set by then, as this stage is reached only through a successful
  // Select.
  const EntryScript& script = *entry_;
  const RosterCharacter entering = script.Entering(*selected_);
  for (const std::vector<uint8_t>& before : script.BeforePlaying) Send(before);
  Send(ServerPackets::ActorAdd(entering));
  for (const std::vector<uint8_t>& around : script.AfterMainActor) Send(around);
  if (!script.MapName.empty()) {
    const std::string command =
        fmt::format("TamskWorldMap {0} {1} {2} {3}", script.MapIndex, script.MapName, entering.X, entering.Y);
    Send(ServerPackets::Chat(ServerPackets::CommandChat, 0, command));
  }
  Send(ServerPackets::Phase(PlayingPhase));
  stage_ = Stage::Playing;
}

void GameSession::Chat(const ByteReader& packet) {
  const uint8_t type = packet.U8(3);
  // The text in whatever encoding the client chose, closed by the packet's only NUL.
  const std::span<const uint8_t> field = packet.From(ChatTextOffset);
  const auto nul = std::ranges::find(field, uint8_t{0});
  if (nul + 1 != field.end()) throw std::runtime_error("The chat line is not closed by its only NUL.");
  const std::string text(field.begin(), nul);
  // The commands are compared whole and before the general "/" test, which would otherwise swallow
  // them. "/warp 1" is not "/warp" and is dropped there.
  if (text == PhaseSelectCommand) {
    Send(ServerPackets::Phase(SelectingPhase));
    SendRoster();
    // The session stays live under the same login, and the client may select again.
    stage_ = Stage::Roster;
    return;
  }
  if (text == WarpCommand) {
    // The point the other port will enter the character at.
    const RosterCharacter there = world_.Entry(ports_.warpTarget)->Entering(*selected_);
    // The stage does not change: this session goes on until the client leaves it.
    Send(ServerPackets::Warp(there.X, there.Y, ports_.warpTarget));
    return;
  }
  if (text.starts_with(ActorScript::Command)) {
    PlayActors(std::string_view(text).substr(ActorScript::Command.size()));
    return;
  }
  // Other commands belong to features this server does not play; only what players say comes back.
  if (text.starts_with(CommandPrefix)) return;
  Send(ServerPackets::Chat(type, selected_->Id, text));
}

uint32_t GameSession::ServerTime() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(reader_.Now() - openedAt_);
  // If the opening gave 100040 and 1500 ms have passed, this is 101540.
  return connection_.OpeningTime() + static_cast<uint32_t>(elapsed.count());
}

void GameSession::PlayActors(std::string_view name) {
  const ActorScript::Step* step = world_.Actors().Find(name);
  // An unknown step name is ignored and the session goes on.
  if (step == nullptr) return;
  // Each packet is copied, so the stamp does not reach the script and the step can be played
  // again. The time is read anew for each one.
  for (std::vector<uint8_t> packet : step->Packets) {
    ServerPackets::StampServerTime(packet, ServerTime());
    Send(packet);
  }
}

}  // namespace Kelvox::DevServer
