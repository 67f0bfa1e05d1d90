#include "devserver/GameSession.h"

#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>

#include "devserver/ServerPackets.h"

namespace Kelvox::DevServer {

using Platform::ByteReader;

namespace {

constexpr uint8_t CreateHeader = 4;
constexpr uint8_t DeleteHeader = 5;
constexpr uint8_t SelectHeader = 6;
constexpr uint8_t EnterGameHeader = 10;
constexpr uint8_t GameLoginHeader = 109;
constexpr uint8_t ClientVersionHeader = 241;
constexpr uint8_t HandshakeReplyHeader = 252;
constexpr uint8_t PongHeader = 254;
constexpr size_t LoginField = 31;
constexpr size_t LoginKeyOffset = 32;
constexpr size_t ClientKeyOffset = 36;
constexpr size_t ClientKeyBytes = 16;
constexpr size_t NameField = 25;
constexpr size_t RaceOffset = 27;
constexpr size_t CreatePadding = 5;
constexpr size_t DeleteCodeBytes = 7;
constexpr size_t ClientTextField = 33;
constexpr uint8_t NameTakenReason = 1;
constexpr uint8_t OtherRefusal = 0;

}  // namespace

const std::vector<GameSession::Rule>& GameSession::Rules() {
  static const std::vector<Rule> rules{
      {ServerPackets::EmpireHeader, Stage::Roster, &GameSession::ChooseEmpire},
      {CreateHeader, Stage::Roster, &GameSession::Create},
      {DeleteHeader, Stage::Roster, &GameSession::Delete},
      {SelectHeader, Stage::Roster, &GameSession::Select},
      {ClientVersionHeader, Stage::Selected, &GameSession::Version},
      {EnterGameHeader, Stage::Versioned, &GameSession::EnterGame},
  };
  return rules;
}

GameSession::GameSession(DevConnection& connection, ClientReader& reader, GameWorld& world, uint16_t port)
    : connection_(connection), reader_(reader), world_(world), port_(port) {}

GameSession::~GameSession() {
  if (inSession_) world_.EndSession(login_);
}

void GameSession::Run() {
  connection_.RunOpening(GameLoginPhase, OpeningHandshakes);
  if (!Login()) return;
  connection_.SendRaw(ServerPackets::Phase(SelectingPhase));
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
  inSession_ = ticketAccepted && world_.BeginSession(login_);
  if (inSession_) return true;
  connection_.SendRaw(ServerPackets::Failure(ticketAccepted ? "ALREADY" : "NOID"));
  connection_.WaitForClose();
  return false;
}

void GameSession::Handle(const std::vector<uint8_t>& packet) {
  const uint8_t header = packet.front();
  if (header == PongHeader || header == HandshakeReplyHeader) return;
  const auto rule = std::ranges::find(Rules(), header, &Rule::header);
  if (rule == Rules().end() || rule->stage != stage_) {
    throw std::runtime_error(fmt::format("The client sent packet {0} out of turn.", header));
  }
  (this->*rule->handle)(ByteReader(packet));
}

void GameSession::SendRoster() {
  connection_.SendRaw(ServerPackets::Empire(world_.Empire(login_)));
  connection_.SendRaw(ServerPackets::RosterPacket(world_.Roster(login_)));
}

void GameSession::ChooseEmpire(const ByteReader& packet) {
  world_.ChooseEmpire(login_, packet.U8(1));
  SendRoster();
}

void GameSession::Create(const ByteReader& packet) {
  const uint8_t slot = packet.U8(1);
  const std::string name = ClientReader::AsciiField(packet.Slice(2, NameField), "name", true);
  ClientReader::ExpectZeros(packet.Slice(RaceOffset + 2, CreatePadding), "creation");
  switch (world_.Create(login_, slot, name, packet.U16(RaceOffset), port_)) {
    case GameWorld::Creation::Created:
      connection_.SendRaw(ServerPackets::Created(slot, *world_.CharacterIn(login_, slot)));
      return;
    case GameWorld::Creation::NameTaken:
      connection_.SendRaw(ServerPackets::One(ServerPackets::CreateRefusedHeader, NameTakenReason));
      return;
    case GameWorld::Creation::Refused:
      connection_.SendRaw(ServerPackets::One(ServerPackets::CreateRefusedHeader, OtherRefusal));
      return;
  }
}

void GameSession::Delete(const ByteReader& packet) {
  const uint8_t slot = packet.U8(1);
  const std::string code = ClientReader::AsciiField(packet.Slice(2, DeleteCodeBytes), "deletion code", false);
  ClientReader::ExpectZeros(packet.Slice(2 + DeleteCodeBytes, 1), "deletion");
  if (world_.Delete(login_, slot, code)) {
    connection_.SendRaw(ServerPackets::One(ServerPackets::DeletedHeader, slot));
  } else {
    connection_.SendRaw(std::vector<uint8_t>{ServerPackets::DeleteRefusedHeader});
  }
}

void GameSession::Select(const ByteReader& packet) {
  selected_ = world_.CharacterIn(login_, packet.U8(1));
  if (!selected_) {
    // Nothing to enter with: the server ends the session, as it does for any request it cannot serve.
    connection_.SendRaw(ServerPackets::Phase(ClosedPhase));
    stage_ = Stage::Ended;
    return;
  }
  const EntryScript& script = world_.Entry();
  for (const std::vector<uint8_t>& before : script.BeforeMain) connection_.SendRaw(before);
  connection_.SendRaw(ServerPackets::MainCharacter(script, *selected_));
  stage_ = Stage::Selected;
}

void GameSession::Version(const ByteReader& packet) {
  ClientReader::AsciiField(packet.Slice(1, ClientTextField), "client text", true);
  ClientReader::AsciiField(packet.Slice(1 + ClientTextField, ClientTextField), "release", true);
  stage_ = Stage::Versioned;
}

void GameSession::EnterGame(const ByteReader&) {
  const EntryScript& script = world_.Entry();
  for (const std::vector<uint8_t>& before : script.BeforePlaying) connection_.SendRaw(before);
  connection_.SendRaw(ServerPackets::ActorAdd(*selected_));
  if (!script.MapName.empty()) {
    const std::string command =
        fmt::format("TamskWorldMap {0} {1} {2} {3}", script.MapIndex, script.MapName, selected_->X, selected_->Y);
    connection_.SendRaw(ServerPackets::Chat(ServerPackets::CommandChat, 0, command));
  }
  connection_.SendRaw(ServerPackets::Phase(PlayingPhase));
  stage_ = Stage::Playing;
}

}  // namespace Kelvox::DevServer
