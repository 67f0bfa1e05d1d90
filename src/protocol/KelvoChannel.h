#pragma once
// The game connection after its opening: cuts the decrypted stream into packets, answers keep-alives, and
// keeps the set of server-driven actors whose movements correct the client's clock.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "platform/core/FunctionRef.h"
#include "protocol/Character.h"
#include "protocol/ChestReward.h"
#include "protocol/ExchangeUpdate.h"
#include "protocol/GuildPlot.h"
#include "protocol/ItemDetails.h"
#include "protocol/KelvoLogin.h"
#include "protocol/KelvoTransport.h"
#include "protocol/PlayerAppearance.h"
#include "protocol/PlayerOffer.h"
#include "protocol/Position.h"
#include "protocol/QuestUpdate.h"
#include "protocol/RefineOffer.h"
#include "protocol/ShopOffer.h"
#include "protocol/ShopTab.h"
#include "protocol/WorldEvent.h"
#include "protocol/WorldKind.h"

namespace Kelvox::Network {

class KelvoChannel {
 public:
  using WorldEvent = Network::WorldEvent;
  using WorldKind = Network::WorldKind;
  using Character = Network::Character;
  using Position = Network::Position;
  using ItemDetails = Network::ItemDetails;
  using ShopOffer = Network::ShopOffer;
  using ShopTab = Network::ShopTab;
  using PlayerOffer = Network::PlayerOffer;
  using ExchangeUpdate = Network::ExchangeUpdate;
  using QuestUpdate = Network::QuestUpdate;
  using RefineOffer = Network::RefineOffer;
  using GuildPlot = Network::GuildPlot;
  using PlayerAppearance = Network::PlayerAppearance;
  using ChestReward = Network::ChestReward;
  // The roster as a shared read-only snapshot, ordered by slot.
  using CharacterList = std::shared_ptr<const std::vector<Character>>;
  // Where decoded events go, one call per event, in order, before the decoding call returns.
  using Receive = Platform::FunctionRef<void(const WorldEvent&)>;

  // One packet: its header and its body, without the header byte or a length field. The body is a view of the
  // channel's buffer and stays valid until the next ReadPacket.
  struct Packet {
    uint8_t Header = 0;
    std::span<const uint8_t> Body;
  };

  static constexpr int32_t ReleaseVersion = 19;
  static constexpr int32_t RosterSize = 409;
  static constexpr int32_t PlayerSize = 63;
  static constexpr int32_t Slots = 5;
  static constexpr uint8_t Roster = 32;
  // Phase numbers.
  static constexpr uint8_t Closed = 0;
  static constexpr uint8_t Selecting = 3;
  static constexpr uint8_t Playing = 5;
  static constexpr uint8_t ClosedPhase = Closed;
  static constexpr const char* ClosedMessage = "The channel closed the session.";

  // Game login with an accepted ticket, then the roster. Error(InvalidOperation) without connecting when the
  // ticket is not accepted; any other failure closes the connection before it is raised.
  KelvoChannel(const std::string& host, int32_t port, const std::string& login, const KelvoLogin::LoginReply& ticket);
  KelvoChannel(const std::string& host, int32_t port, const std::string& login, const KelvoLogin::LoginReply& ticket,
               const KelvoTransport::Environment& environment);
  // Takes over a transport whose opening is done (tests, benchmarks).
  explicit KelvoChannel(std::unique_ptr<KelvoTransport> transport);

  // Roster and world entry.
  const CharacterList& Characters() const { return characters_; }
  uint8_t Empire() const { return empire_; }
  std::string SetEmpire(uint8_t empire);
  std::string CreateCharacter(uint8_t slot, std::string_view name, uint16_t race);
  std::string DeleteCharacter(uint8_t slot, std::string_view code);
  Position Select(uint8_t slot, Receive receive);
  Position Enter(Position position, Receive receive, const std::string& language, int32_t releaseVersion);
  Position Enter(Receive receive);
  std::optional<Position> ReadPosition(uint32_t mainVid);
  // Reads up to 64 packets for the roster (and the empire that may come before it) and makes it the current one.
  void ReadCharacters();
  void Dispose();

  // The world: one packet into zero or more events.
  void ReadWorld(Receive receive);
  static void Dispatch(uint8_t header, std::span<const uint8_t> body, Receive receive);
  static void DispatchShop(std::span<const uint8_t> body, Receive receive);
  static void DispatchMessenger(std::span<const uint8_t> body, Receive receive);

  // Field and record readers over a body, shared by the decoders and the feature windows.
  static uint32_t Id(std::span<const uint8_t> body, size_t offset);
  static int32_t Int32(std::span<const uint8_t> body, size_t offset);
  // An int64 point clamped to 0..2,147,483,647.
  static int32_t Point(std::span<const uint8_t> body, size_t offset);
  static uint16_t InventoryCell(std::span<const uint8_t> body);
  // A text field cut at its first NUL, strict UTF-8 else code page 1250 byte by byte.
  static std::string ReadName(std::span<const uint8_t> field);
  static std::string ReadText(std::span<const uint8_t> field);
  static std::shared_ptr<const ItemDetails> ReadItemDetails(std::span<const uint8_t> body, size_t offset);
  static std::shared_ptr<const ItemDetails> SwitchbotItemDetails(std::span<const uint8_t> bytes, size_t offset);
  static std::string GuildText(std::span<const uint8_t> bytes);
  static ShopOffer ReadShopOffer(std::span<const uint8_t> item, bool multi);
  static ExchangeUpdate ReadExchange(std::span<const uint8_t> body);
  static QuestUpdate ReadQuest(std::span<const uint8_t> body);
  static RefineOffer ReadRefineOffer(std::span<const uint8_t> bytes, bool hasType);
  static std::vector<ChestReward> ReadChestContents(std::span<const uint8_t> bytes);

  // The last chat text sent that began with "/", which a lone "/" sends again.
  std::string lastChatCommand;

  // Outgoing commands. Each encoder builds its whole packet (header first, little-endian) and hands it to the
  // transport in one write; input the packet cannot carry is dropped and nothing is written.
  static constexpr uint8_t InventoryWindow = 1;

  struct ShootTarget {
    uint32_t Vid = 0;
    int32_t X = 0;
    int32_t Y = 0;
  };
  struct SwitchbotRule {
    uint8_t Attribute = 0;
    int16_t Value = 0;
  };
  // One alchemy slot; the default value is the empty slot.
  struct AlchemyItem {
    uint8_t Window = 0;
    uint16_t Cell = 0xFFFF;
  };

  // Slash commands, whisper targets, guild texts, shop signs, quest answers and friend names: code page 1250,
  // one byte per UTF-16 unit (so "??" for a character beyond the basic plane), comma-below letters folded.
  static std::vector<uint8_t> EncodeChatText(std::string_view text);
  // A cell as the packets carry it: its window (the inventory unless told otherwise), then the uint16 cell.
  static void WriteInventoryCell(Platform::ByteWriter& packet, uint16_t cell, uint8_t window = InventoryWindow);

  void SendPosition(int32_t x, int32_t y, uint8_t rotation, bool moving);
  // Types 0, 3, 4 and 6; a lone "/" sends lastChatCommand again. Storage password commands are never kept.
  void SendChat(std::string_view text, uint8_t type);
  void SendWhisper(std::string_view target, std::string_view text);
  void SendRestart(bool town);
  void SendQuestButton(uint32_t index);
  void SendQuestInput(std::string_view text);
  void SendQuestConfirm(uint32_t pid, uint8_t answer);
  void SendQuestItem(uint32_t cell);
  void SendAnswer(uint8_t answer);
  void SendInteraction(uint8_t header, uint32_t vid);
  void SendSkillHit(uint8_t skill, uint32_t target);
  void SendSkillCast(uint8_t skill, uint32_t target);
  void SendSkillShoot(uint8_t skill, uint32_t target, int32_t x, int32_t y, std::span<const ShootTarget> additional);
  void SendQuickSkill(uint8_t index, uint8_t skillSlot);
  void SendQuickSkillDelete(uint8_t index);
  void SendFishing(uint8_t rotation);
  void SendItemUse(uint16_t cell);
  void SendItemMove(uint16_t cell, uint16_t destination, uint8_t count, uint8_t sourceWindow, uint8_t destinationWindow);
  void SendItemDropCount(uint16_t cell, uint8_t count);
  void SendItemUseToItem(uint16_t cell, uint16_t target, uint8_t targetWindow);
  void SendGiveItem(uint32_t target, uint16_t cell, uint8_t count);
  void SendRefine(uint8_t cell, uint8_t type);
  void SendChestContents(uint16_t cell);
  void SendShop(uint8_t action, uint16_t position);
  void SendPlayerShop(std::string_view sign, uint8_t duration, std::span<const PlayerOffer> rows);
  void SendExchange(uint8_t action, int64_t value, uint16_t cell, uint8_t display);
  void SendMessenger(uint8_t action, uint32_t vid, std::string_view name);
  void SendParty(uint8_t header, uint32_t id, uint8_t value, uint8_t flag);
  // The grade of actions 2 and 3 travels in `id`, the rights of action 3 in `value`.
  void SendGuild(uint8_t action, uint32_t id, uint8_t value, std::string_view text);
  void SendStorageTransfer(uint8_t header, uint8_t storageCell, uint16_t inventoryCell);
  void SendStorageMove(uint8_t from, uint8_t to);
  // No rules stops the slot's switchbot; a start carries exactly ten.
  void SendSwitchbot(uint8_t slot, std::optional<std::span<const SwitchbotRule>> rules);
  void SendAlchemyRefine(uint8_t action, std::span<const AlchemyItem> selected);

  // One whole packet. Any failure ends the connection: the transport is closed before the error is raised,
  // since nothing can find the next packet boundary after it.
  Packet ReadPacket();

  KelvoTransport& Transport() { return *transport_; }
  const std::unordered_set<uint32_t>& ServerActors() const { return serverActors; }

 private:
  Packet ReadFramed();
  std::span<const uint8_t> ReadBody(size_t size);
  std::span<const uint8_t> ReadGuild();
  std::span<const uint8_t> ReadQuest();
  std::span<const uint8_t> ReadSwitchbot();
  void ApplySideEffects(uint8_t header, std::span<const uint8_t> body);

  std::unique_ptr<KelvoTransport> transport_;
  CharacterList characters_ = std::make_shared<const std::vector<Character>>();
  uint8_t empire_ = 0;
  // Actors whose movement packets carry a server time worth correcting the clock with.
  std::unordered_set<uint32_t> serverActors;
  std::vector<uint8_t> body_;
};

}  // namespace Kelvox::Network
