#pragma once
// The game connection after its opening: cuts the decrypted stream into packets, answers keep-alives, and
// keeps the set of server-driven actors whose movements correct the client's clock.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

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
  std::string CreateCharacter(uint8_t slot, const std::string& name, uint16_t race);
  std::string DeleteCharacter(uint8_t slot, const std::string& code);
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
