// The game channel before the world: the game login with the ticket, the roster and its three exchanges, and the
// selection and entry of a character.

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "platform/core/ByteReader.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "platform/text/Utf8.h"
#include "protocol/KelvoChannel.h"
#include "protocol/SecretPacket.h"
#include "protocol/WorldMapCommand.h"

namespace Kelvox::Network {

using Platform::ByteReader;
using Platform::ByteWriter;
using Platform::Error;
using Platform::ErrorKind;

namespace {

// Headers the client sends here.
constexpr uint8_t CreateHeader = 4;
constexpr uint8_t DeleteHeader = 5;
constexpr uint8_t SelectHeader = 6;
constexpr uint8_t EnterGame = 10;
constexpr uint8_t GameLogin = 109;
constexpr uint8_t ClientVersion = 241;
// Headers the server sends here.
constexpr uint8_t ActorAdd = 1;
constexpr uint8_t ChatHeader = 4;
constexpr uint8_t SyncList = 5;
constexpr uint8_t FailureHeader = 7;
constexpr uint8_t Created = 8;
constexpr uint8_t CreateRefused = 9;
constexpr uint8_t Deleted = 10;
constexpr uint8_t DeleteRefused = 11;
// The empire goes both ways under the same header.
constexpr uint8_t EmpireHeader = 90;

constexpr size_t GameLoginBytes = 52;
// Header, slot, name field, race and five zeros: 1 + 1 + 25 + 2 + 5 = 34.
constexpr size_t CreateBytes = 34;
// Header, slot, code and a closing zero: 1 + 1 + 7 + 1 = 10.
constexpr size_t DeleteBytes = 10;
// Header and two text fields: 1 + 33 + 33 = 67.
constexpr size_t ClientVersionBytes = 67;
constexpr size_t ClientTextField = 33;
// One byte more than LongestName, so a name of 24 characters still leaves a NUL in its field.
constexpr size_t NameField = 25;
constexpr size_t DeleteCodeLength = 7;
// A vid, x and y, four bytes each.
constexpr size_t SyncRecordBytes = 12;

// The three limits bound how many packets a wait may read. Packets of every kind count, pings
// included, so a server that keeps sending something else cannot hold the caller in the loop for
// good.
constexpr int32_t RosterPacketLimit = 64;
constexpr int32_t SelectPacketLimit = 512;
constexpr int32_t EntryPacketLimit = 4096;

constexpr uint16_t RaceCount = 8;
constexpr size_t ShortestName = 2;
constexpr size_t LongestName = 24;
constexpr uint8_t NameTaken = 1;
constexpr uint8_t CommandChat = 5;
constexpr size_t ChatTextOffset = 6;
// A chat line is a command only with a type, a sender, an empire byte and at least one byte of text.
constexpr size_t CommandChatMinimum = ChatTextOffset + 1;

constexpr const char* ClientPrefix = "Tamsko/";
constexpr const char* PreviewClient = "Kelvox Map Preview.exe";
constexpr std::array<std::string_view, 3> ClientLanguages{"en", "es", "ro"};

// What the roster screen shows for each outcome.
constexpr const char* EmpireNeedsEmptyAccount = "Imperiul se alege pe un cont fără personaje.";
constexpr const char* EmpireSaved = "Imperiul a fost salvat.";
constexpr const char* EmpireRefused = "Serverul a refuzat imperiul ales.";
constexpr const char* ClassUnavailable = "Clasa aleasă nu este disponibilă.";
constexpr const char* ChooseSlotAndName = "Alege un loc liber și un nume cu 2–24 de litere sau cifre.";
constexpr const char* CharacterCreated = "Personajul a fost creat.";
constexpr const char* NameInUse = "Numele este deja folosit.";
constexpr const char* CreationRefused =
    "Serverul a refuzat crearea. Verifică numele sau așteaptă 30 de secunde după ultima creare.";
constexpr const char* InvalidCreation = "Răspuns de creare invalid.";
constexpr const char* CreationUnconfirmed = "Serverul nu a confirmat crearea.";
constexpr const char* EnterDeleteCode = "Introdu codul de ștergere din 7 cifre.";
constexpr const char* CharacterDeleted = "Personajul a fost șters.";
constexpr const char* DeletionRefused = "Ștergerea a fost refuzată. Verifică codul și regulile serverului.";
constexpr const char* InvalidDeletion = "Răspuns de ștergere invalid.";
constexpr const char* DeletionUnconfirmed = "Serverul nu a confirmat ștergerea.";

// Where each form of the main-character packet keeps its fields; the vid, race and name lead every form.
struct MainCharacterLayout {
  uint8_t header = 0;
  bool hasMusic = false;
  bool hasVolume = false;
  size_t pointOffset = 0;  // x, with y right after it
  size_t skillGroupOffset = 0;
};

// The offsets follow from the field widths: the name starts at 6 and takes 25 bytes, so 31 is
// either the music or, in the short form, the point. Music takes another 25 up to 56, and a volume
// of 4 bytes moves the point to 60. In each form the skill group lies 13 bytes after the point, as
// in 31 + 13 = 44.
constexpr size_t MainRaceOffset = 4;
constexpr size_t MainNameOffset = 6;
constexpr size_t MusicOffset = 31;
constexpr size_t VolumeOffset = 56;
constexpr std::array<MainCharacterLayout, 3> MainCharacterLayouts{{
    {113, false, false, 31, 44},
    {137, true, false, 56, 69},
    {138, true, true, 60, 73},
}};

// The pointer refers to the static table, so it stays valid. Null means the header is not a
// main-character packet, which is how Select tells when to stop waiting.
const MainCharacterLayout* FindMainCharacter(uint8_t header) {
  const auto found = std::ranges::find(MainCharacterLayouts, header, &MainCharacterLayout::header);
  return found == MainCharacterLayouts.end() ? nullptr : &*found;
}

// Reads the fields common to all forms at fixed offsets and the rest where the layout puts them.
// When the form has no music or volume, those members keep the defaults of Position.
Position ReadMainCharacter(const MainCharacterLayout& layout, const ByteReader& body) {
  Position position;
  position.Vid = body.U32(0);
  position.Race = body.U16(MainRaceOffset);
  position.Name = KelvoChannel::ReadName(body.Slice(MainNameOffset, NameField));
  if (layout.hasMusic) position.Music = KelvoChannel::ReadName(body.Slice(MusicOffset, NameField));
  if (layout.hasVolume) position.MusicVolume = body.F32(VolumeOffset);
  position.X = body.I32(layout.pointOffset);
  position.Y = body.I32(layout.pointOffset + 4);
  position.SkillGroup = body.U8(layout.skillGroupOffset);
  return position;
}

// One 63-byte roster row; an id of 0 marks an empty slot.
std::optional<Character> ReadCharacter(uint8_t slot, std::span<const uint8_t> row) {
  const ByteReader reader(row);
  // Tested before the other fields are read, so an empty row yields no character, whatever its
  // remaining bytes hold.
  if (reader.U32(0) == 0) return std::nullopt;
  Character character;
  character.Slot = slot;
  character.Name = KelvoChannel::ReadName(reader.Slice(4, NameField));
  // The race is one byte here, while the main-character packet carries it as two. It follows the
  // name directly: 4 + 25 = 29.
  character.Race = reader.U8(29);
  character.Level = reader.U8(30);
  character.Strength = reader.U8(35);
  character.Vitality = reader.U8(36);
  character.Dexterity = reader.U8(37);
  character.Intelligence = reader.U8(38);
  character.Armor = reader.U16(39);
  character.Hair = reader.U16(42);
  character.X = reader.I32(48);
  character.Y = reader.I32(52);
  character.Port = reader.U16(60);
  return character;
}

// Row n starts at n times the row size, so slot 2 starts at byte 126. Empty rows are left out,
// which means an index into the list is not a slot number: look a character up by its Slot.
// Walking the slots upwards leaves the list in slot order.
KelvoChannel::CharacterList ReadRoster(const ByteReader& body) {
  std::vector<Character> characters;
  for (uint8_t slot = 0; slot < KelvoChannel::Slots; ++slot) {
    const std::span<const uint8_t> row = body.Slice(size_t{slot} * KelvoChannel::PlayerSize, KelvoChannel::PlayerSize);
    if (std::optional<Character> character = ReadCharacter(slot, row)) characters.push_back(std::move(*character));
  }
  return std::make_shared<const std::vector<Character>>(std::move(characters));
}

// Snapshots handed out earlier stay as they were: every change makes a new list.
KelvoChannel::CharacterList WithCharacter(const KelvoChannel::CharacterList& characters, Character added) {
  std::vector<Character> changed(characters->begin(), characters->end());
  changed.push_back(std::move(added));
  // The new character was appended, so one created in slot 1 would otherwise stand after the one
  // in slot 3. Sorting restores the slot order that ReadRoster produces.
  std::ranges::stable_sort(changed, {}, &Character::Slot);
  return std::make_shared<const std::vector<Character>>(std::move(changed));
}

// Builds a new list in the same way as WithCharacter, so holders of the old one still see the
// deleted character. Removing an entry keeps the others in slot order.
KelvoChannel::CharacterList WithoutSlot(const KelvoChannel::CharacterList& characters, uint8_t slot) {
  std::vector<Character> changed(characters->begin(), characters->end());
  std::erase_if(changed, [slot](const Character& character) { return character.Slot == slot; });
  return std::make_shared<const std::vector<Character>>(std::move(changed));
}

// Empty slots have no entry in the list, so finding the slot at all means it is taken.
bool Occupied(const KelvoChannel::CharacterList& characters, uint8_t slot) {
  return std::ranges::any_of(*characters, [slot](const Character& character) { return character.Slot == slot; });
}

bool AsciiLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only ASCII passes, so the byte count is the character count.
bool ValidName(std::string_view name) {
  return name.size() >= ShortestName && name.size() <= LongestName && std::ranges::all_of(name, AsciiLetterOrDigit);
}

// Exactly seven ASCII digits. The length matters beyond the check, since the code fills its packet
// field completely.
bool ValidDeleteCode(std::string_view code) {
  return code.size() == DeleteCodeLength && std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; });
}

// A server text that becomes a failure message (and so a log line) shows no control characters.
std::string WithoutControls(std::string_view text) {
  std::string cleaned;
  // Steps by whole code points rather than bytes: bytes from 0x80 to 0x9F also occur inside
  // ordinary UTF-8 characters, and a test on single bytes would damage those.
  for (size_t offset = 0; offset < text.size();) {
    const Platform::Text::CodePointStep step = Platform::Text::NextCodePoint(text, offset);
    const char32_t c = step.codePoint;
    // Covers the range below 0x20, DEL and the range up to 0x9F. A line feed becomes one question
    // mark, and so does U+0085, although it takes two bytes.
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (control) {
      cleaned += '?';
    } else {
      cleaned.append(text.substr(offset, step.length));
    }
    offset += step.length;
  }
  return cleaned;
}

// A language from the list is appended to the client prefix. Any other value gives the preview
// client's text instead of failing. Each possible result is shorter than the 33-byte field it is
// written to.
std::string ClientText(const std::string& language) {
  const bool known = std::ranges::find(ClientLanguages, language) != ClientLanguages.end();
  return known ? ClientPrefix + language : PreviewClient;
}

// The span points at the parameter itself, so it is valid just for the duration of the write.
void WriteByte(KelvoTransport& transport, uint8_t byte) { transport.Write(std::span(&byte, 1)); }

void WriteTwo(KelvoTransport& transport, uint8_t header, uint8_t value) {
  std::array<uint8_t, 2> packet{header, value};
  transport.Write(packet);
}

// Pings and handshakes were answered by the packet reader and mean nothing to the world.
void PassOn(const KelvoChannel::Packet& packet, KelvoChannel::Receive receive) {
  if (packet.Header == KelvoTransport::Ping || packet.Header == KelvoTransport::Handshake) return;
  KelvoChannel::Dispatch(packet.Header, packet.Body, receive);
}

// Applies a map command from the server (a command chat line with sender 0); false for any other chat line.
bool ApplyMapCommand(const ByteReader& chat, Position& position) {
  // The size is tested first, so the type and sender are read only from a line long enough to hold
  // them.
  if (chat.Size() < CommandChatMinimum || chat.U8(0) != CommandChat || chat.U32(1) != 0) return false;
  const std::string text = KelvoChannel::ReadName(chat.From(ChatTextOffset));
  if (!WorldMapCommand::Announces(text)) return false;
  const std::optional<WorldMapCommand> command = WorldMapCommand::Parse(text);
  // A line that announces a map command but cannot be parsed ends the entry with an error.
  // Treating it as ordinary chat would let the entry go on with the previous map.
  if (!command) throw Error(ErrorKind::InvalidData, WorldMapCommand::InvalidMessage);
  position = position.WithMap(command->Index, command->Map, command->X, command->Y);
  return true;
}

// Checks the ticket and the login before the transport is created, so bad arguments cost no
// connection. The transport is returned once it has negotiated the game login phase, which must
// come before SendGameLogin. If the negotiation throws, the unique_ptr destroys the transport.
std::unique_ptr<KelvoTransport> OpenGame(const std::string& host, int32_t port, const std::string& login,
                                         const KelvoLogin::LoginReply& ticket,
                                         const KelvoTransport::Environment& environment) {
  if (!ticket.Accepted() || ticket.ClientKey.Size() != static_cast<size_t>(KelvoLogin::ClientKeySize)) {
    throw Error(ErrorKind::InvalidOperation, "An accepted game login is required.");
  }
  KelvoLogin::ValidateField(login, KelvoLogin::LoginLength, "login");
  auto transport = std::make_unique<KelvoTransport>(host, port, environment);
  transport->Negotiate(KelvoTransport::GameLoginPhase);
  return transport;
}

// Goes through SecretPacket because the packet holds the login key and the client key of the
// ticket.
void SendGameLogin(KelvoTransport& transport, const std::string& login, const KelvoLogin::LoginReply& ticket) {
  SecretPacket::Send(transport, GameLoginBytes, [&](ByteWriter& packet) {
    packet.U8(GameLogin)
        .Field(login, KelvoLogin::LoginField)
        .U32(ticket.LoginKey)
        .Field(ticket.ClientKey.Data(), KelvoLogin::ClientKeySize);
  });
}

}  // namespace

KelvoChannel::KelvoChannel(const std::string& host, int32_t port, const std::string& login,
                           const KelvoLogin::LoginReply& ticket)
    : KelvoChannel(host, port, login, ticket, KelvoTransport::Environment{}) {}

// The delegated constructor takes over the transport first, so the body can already use it. The
// body logs in and waits for the roster, which means that a channel whose construction succeeds
// has its character list.
KelvoChannel::KelvoChannel(const std::string& host, int32_t port, const std::string& login,
                           const KelvoLogin::LoginReply& ticket, const KelvoTransport::Environment& environment)
    : KelvoChannel(OpenGame(host, port, login, ticket, environment)) {
  try {
    SendGameLogin(*transport_, login, ticket);
    ReadCharacters();
  } catch (...) {
    // The caller gets no channel to dispose of when construction fails, so the connection is
    // closed here before the original error goes on.
    transport_->Dispose();
    throw;
  }
}

// Reads up to the next roster packet and replaces the character list with it. An empire packet on
// the way updates the empire, a failure packet throws its decoded status, and other packets are
// dropped. The constructor and SetEmpire both rely on it. On an error the old list stays in place.
void KelvoChannel::ReadCharacters() {
  for (int32_t read = 0; read < RosterPacketLimit; ++read) {
    const Packet packet = ReadPacket();
    const ByteReader body(packet.Body);
    if (packet.Header == EmpireHeader) {
      empire_ = body.U8(0);
    } else if (packet.Header == Roster) {
      characters_ = ReadRoster(body);
      return;
    } else if (packet.Header == FailureHeader) {
      throw Error(ErrorKind::InvalidData, KelvoLogin::DecodeStatus(packet.Body));
    }
  }
  throw Error(ErrorKind::InvalidData, "The channel did not send the character roster.");
}

// Sends the choice and then waits for a fresh roster, since the answer is an empire packet
// followed by that roster. The empire is judged by what the channel holds afterwards, not by the
// value sent. An empire outside 1 to 3, or an account with characters, is turned down without
// sending anything.
std::string KelvoChannel::SetEmpire(uint8_t empire) {
  if (empire < 1 || empire > 3 || !characters_->empty()) return EmpireNeedsEmptyAccount;
  WriteTwo(*transport_, EmpireHeader, empire);
  ReadCharacters();
  return empire_ == empire ? EmpireSaved : EmpireRefused;
}

// Bad input and refusals by the server come back as text for the screen, and the channel stays
// usable. A malformed answer, or none within the packet limit, throws instead. The local checks
// run before the write, so input that fails them sends nothing.
std::string KelvoChannel::CreateCharacter(uint8_t slot, std::string_view name, uint16_t race) {
  if (race >= RaceCount) return ClassUnavailable;
  if (slot >= Slots || Occupied(characters_, slot) || !ValidName(name)) return ChooseSlotAndName;

  std::array<uint8_t, CreateBytes> packet{};
  ByteWriter(packet).U8(CreateHeader).U8(slot).Field(name, NameField).U16(race).Zeros(5);
  transport_->Write(packet);

  for (int32_t read = 0; read < RosterPacketLimit; ++read) {
    const Packet answer = ReadPacket();
    const ByteReader body(answer.Body);
    // The first byte gives the reason. A taken name gets its own text, and every other value
    // shares the general one.
    if (answer.Header == CreateRefused) return body.U8(0) == NameTaken ? NameInUse : CreationRefused;
    if (answer.Header != Created) continue;
    // The body is the slot byte followed by one roster row, so the row starts at 1. An answer for
    // another slot and a row with id 0 both end up as no character, and both are rejected just
    // below.
    std::optional<Character> character =
        body.U8(0) == slot ? ReadCharacter(slot, body.Slice(1, PlayerSize)) : std::nullopt;
    if (!character) throw Error(ErrorKind::InvalidData, InvalidCreation);
    // The list changes only after the server has confirmed the character and its row has been
    // read.
    characters_ = WithCharacter(characters_, std::move(*character));
    return CharacterCreated;
  }
  throw Error(ErrorKind::InvalidData, CreationUnconfirmed);
}

// Follows the same pattern as CreateCharacter: local checks, one packet, then a wait for the
// confirmation or the refusal. The code is a secret, so the packet is built by SecretPacket rather
// than in a plain array.
std::string KelvoChannel::DeleteCharacter(uint8_t slot, std::string_view code) {
  if (slot >= Slots || !Occupied(characters_, slot) || !ValidDeleteCode(code)) return EnterDeleteCode;

  SecretPacket::Send(*transport_, DeleteBytes, [&](ByteWriter& packet) {
    // Seven digits fill the seven-byte field and leave no room for a NUL, so the closing zero is
    // written separately.
    packet.U8(DeleteHeader).U8(slot).Field(code, DeleteCodeLength).U8(0);
  });

  for (int32_t read = 0; read < RosterPacketLimit; ++read) {
    const Packet answer = ReadPacket();
    if (answer.Header == DeleteRefused) return DeletionRefused;
    if (answer.Header != Deleted) continue;
    // A confirmation for a different slot says nothing reliable about the one asked for, so the
    // list is left unchanged and the call throws.
    if (ByteReader(answer.Body).U8(0) != slot) throw Error(ErrorKind::InvalidData, InvalidDeletion);
    characters_ = WithoutSlot(characters_, slot);
    return CharacterDeleted;
  }
  throw Error(ErrorKind::InvalidData, DeletionUnconfirmed);
}

// Asks for the slot and reads until one of the three main-character forms arrives. That packet
// becomes the returned position and is not passed to the receiver. Whatever comes before it is
// passed on, so early world packets are not lost.
Position KelvoChannel::Select(uint8_t slot, Receive receive) {
  WriteTwo(*transport_, SelectHeader, slot);
  for (int32_t read = 0; read < SelectPacketLimit; ++read) {
    const Packet packet = ReadPacket();
    if (const MainCharacterLayout* layout = FindMainCharacter(packet.Header)) {
      return ReadMainCharacter(*layout, ByteReader(packet.Body));
    }
    PassOn(packet, receive);
  }
  throw Error(ErrorKind::InvalidData, "The channel did not send the main character.");
}

// The position is taken by value and works as a running state: map commands that arrive during
// entry replace it, and the version current at the switch to the playing phase is returned. Pass
// in the result of Select, so that the character's own fields are already set.
Position KelvoChannel::Enter(Position position, Receive receive, const std::string& language,
                             int32_t releaseVersion) {
  std::array<uint8_t, ClientVersionBytes> version{};
  ByteWriter(version)
      .U8(ClientVersion)
      .Field(ClientText(language), ClientTextField)
      .Field(fmt::format("{0}{1}", ClientPrefix, releaseVersion), ClientTextField);
  // The version goes out before the request to enter, in two separate writes.
  transport_->Write(version);
  WriteByte(*transport_, EnterGame);

  for (int32_t read = 0; read < EntryPacketLimit; ++read) {
    const Packet packet = ReadPacket();
    const ByteReader body(packet.Body);
    // The body is read only for a phase packet. A phase other than Playing falls through to the
    // receiver, and the wait goes on.
    if (packet.Header == KelvoTransport::Phase && body.U8(0) == Playing) return position;
    if (packet.Header == FailureHeader) throw Error(ErrorKind::InvalidData, WithoutControls(ReadName(packet.Body)));
    // A map command is used up here. Any other chat line makes ApplyMapCommand return false and
    // reaches the receiver like the rest.
    if (packet.Header == ChatHeader && ApplyMapCommand(body, position)) continue;
    PassOn(packet, receive);
  }
  throw Error(ErrorKind::InvalidData, "The channel did not enter the game phase.");
}

// Enters with a default position, so the result carries no character fields, just what map
// commands may have set.
Position KelvoChannel::Enter(Receive receive) { return Enter(Position{}, receive, "", ReleaseVersion); }

// Reads exactly one packet. An empty result means that this packet did not place the given vid,
// not that the connection has ended, so a caller waiting for a position calls again. Packets of
// other kinds are consumed and not dispatched.
std::optional<Position> KelvoChannel::ReadPosition(uint32_t mainVid) {
  const Packet packet = ReadPacket();
  const ByteReader body(packet.Body);
  // Fills in the vid and the point; the other members keep their defaults, so the result is no
  // substitute for the position from Enter.
  const auto located = [mainVid](int32_t x, int32_t y) {
    Position position;
    position.Vid = mainVid;
    position.X = x;
    position.Y = y;
    return position;
  };
  if (packet.Header == ActorAdd) {
    if (body.U32(0) != mainVid) return std::nullopt;
    return located(body.I32(8), body.I32(12));
  }
  if (packet.Header != SyncList) return std::nullopt;
  // The offset moves on only after a whole record was found, so it cannot pass the size and the
  // unsigned subtraction cannot wrap. A body of 30 bytes is read at 0 and 12; the 6 bytes left at
  // 24 are ignored. The first record with the vid wins.
  for (size_t offset = 0; body.Size() - offset >= SyncRecordBytes; offset += SyncRecordBytes) {
    if (body.U32(offset) == mainVid) return located(body.I32(offset + 4), body.I32(offset + 8));
  }
  return std::nullopt;
}

void KelvoChannel::Dispose() { transport_->Dispose(); }

}  // namespace Kelvox::Network
