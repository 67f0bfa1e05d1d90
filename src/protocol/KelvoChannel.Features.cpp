// The decoders of the feature windows' packets (items, refine, chests, shops, trade, quests, party, friends,
// guild, guild land, storage, switchbot, alchemy) and the record readers those windows share.

#include "protocol/KelvoChannel.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"
#include "protocol/IncomingDecoders.h"
#include "protocol/PacketFraming.h"

namespace Kelvox::Network {

using Platform::ByteReader;
using Platform::Error;
using Platform::ErrorKind;

namespace {

using Bytes = std::span<const uint8_t>;
using Receive = KelvoChannel::Receive;

constexpr size_t SignBytes = 33;
constexpr size_t QuestTargetNameBytes = 33;
constexpr size_t QuestConfirmTextBytes = 65;
constexpr size_t PartyStatCount = 7;

// Storage kinds, as the storage window tells its two sources apart.
constexpr int32_t StorageKind = 3;
constexpr int32_t DepotKind = 4;

constexpr size_t ChestKeyBytes = 4;
constexpr size_t MaxChestRewards = 375;
// 4 + 375 * 7 = 2629 bytes, the largest chest body that is still decoded.
constexpr size_t MaxChestBytes = ChestKeyBytes + MaxChestRewards * ChestReward::WireBytes;
constexpr size_t MaxLandPlots = 512;

constexpr uint8_t GuildNamesSubHeader = 16;
constexpr uint8_t GuildInfoSubHeader = 8;
// A uint32 guild id and the 12 name bytes after it.
constexpr size_t GuildNameRecordBytes = 16;
constexpr size_t GuildNameBytes = 12;
// Only a guild information body past this size holds the guild's own id and name.
constexpr size_t GuildInfoNamedAbove = 30;
constexpr size_t GuildInfoNameBytes = 13;

constexpr uint8_t UntabbedShop = 0;
constexpr uint8_t TabbedShop = 11;
constexpr uint8_t ShopSlotChanged = 2;
constexpr size_t ShopOwnerBytes = 5;  // the sub-header, then the owner id
constexpr size_t MaxShopTabs = 6;
constexpr size_t ShopTabNameBytes = 32;
constexpr size_t ShopItemsBytes = ShopTab::ShopSlots * ShopOffer::WireBytes;
// The sub-header, the slot number, then one offer.
constexpr size_t ShopSlotUpdateBytes = 2 + ShopOffer::WireBytes;

// The dialog text follows a type byte and a uint16 length.
constexpr size_t DialogTextOffset = 3;

constexpr uint8_t FriendListSubHeader = 0;
constexpr uint8_t FriendOnlineSubHeader = 1;
constexpr uint8_t FriendOfflineSubHeader = 2;
constexpr uint8_t FriendMobileSubHeader = 4;
constexpr size_t MaxFriendNameBytes = 24;

// Counted without the leading type byte; ReadRefineOffer drops that byte first, so both forms of
// the packet use this offset.
constexpr size_t RefineMaterialsOffset = 18;
constexpr size_t RefineMaterialBytes = 8;

constexpr const char* TruncatedQuestField = "Truncated quest field";

// Offsets count from the start of the record. The sockets lie at 0, 4 and 8, and the attributes
// start at 12 in steps of 3: the last one (i = 6) has its type at 30 and its value at 31..32,
// which ends the record at its 33 bytes. The int16 value is widened with its sign.
ItemDetails ReadDetails(const ByteReader& field) {
  ItemDetails details;
  for (size_t i = 0; i < ItemDetails::SocketCount; ++i) details.Sockets[i] = field.I32(4 * i);
  for (size_t i = 0; i < ItemDetails::AttributeCount; ++i) {
    const size_t offset = 4 * ItemDetails::SocketCount + 3 * i;
    details.Attributes[i] = {field.U8(offset), field.I16(offset + 1)};
  }
  return details;
}

std::shared_ptr<const ItemDetails> DetailsAt(Bytes bytes, size_t offset) {
  // Sliced first, so that no offset sum inside the record can wrap round past the end.
  return std::make_shared<const ItemDetails>(
      ReadDetails(ByteReader(ByteReader(bytes).Slice(offset, ItemDetails::WireBytes))));
}

// Item placements: window (or nothing) at 0, cell at 1, vnum at 3, count at 7, details at `detailsOffset`.
WorldEvent ItemPlacement(WorldKind kind, Bytes body, size_t detailsOffset) {
  const ByteReader reader(body);
  auto item = DetailsAt(body, detailsOffset);
  // Type is left for the caller to set, because its source differs: WindowItemSet takes byte 0 of
  // the body, while StorageSet puts in its own storage kind.
  return WorldEvent{.Kind = kind,
                    .X = KelvoChannel::InventoryCell(body),
                    .Race = reader.I32(3),
                    .Value = reader.U8(7),
                    .Item = std::move(item)};
}

// The two item-set packets differ only in where the details begin: 8 + 33 makes a 41-byte body, 17
// + 33 a 50-byte one.
void WindowItemSet(Bytes body, size_t detailsOffset, Receive receive) {
  WorldEvent event = ItemPlacement(WorldKind::ItemSet, body, detailsOffset);
  event.Type = ByteReader(body).U8(0);
  receive(event);
}

void ItemSet(Bytes body, Receive receive) { WindowItemSet(body, 8, receive); }

// The wide form of 20: the same fields, with bytes 8..16 left unread.
void ItemSetWide(Bytes body, Receive receive) { WindowItemSet(body, 17, receive); }

// This packet has no item number, so the count sits at byte 3 and the details at 4, and the event
// leaves Race unset. An ItemPlacement body has its item number at 3 and the count at 7.
void ItemCount(Bytes body, Receive receive) {
  const ByteReader reader(body);
  auto item = DetailsAt(body, 4);
  receive(WorldEvent{.Kind = WorldKind::ItemCount,
                     .X = KelvoChannel::InventoryCell(body),
                     .Type = reader.U8(0),
                     .Value = reader.U8(3),
                     .Item = std::move(item)});
}

// Body: actor id at 0, item number at 4, X at 8 and Value as a single byte at 12. The item number
// travels in Race, as it does for item placements.
void TargetDrop(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::TargetDrop,
                     .Vid = reader.U32(0),
                     .X = reader.I32(8),
                     .Race = reader.I32(4),
                     .Value = reader.U8(12)});
}

void AlchemyRefine(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::AlchemyRefine, .X = reader.U16(2), .Y = reader.U8(1), .Type = reader.U8(0)});
}

// Both refine packets end in the same event. The caller states whether a type byte leads the body,
// since the bytes themselves do not tell the two forms apart.
void Refine(Bytes body, bool hasType, Receive receive) {
  auto refine = std::make_shared<const RefineOffer>(KelvoChannel::ReadRefineOffer(body, hasType));
  receive(WorldEvent{.Kind = WorldKind::RefineOffer, .Refine = std::move(refine)});
}

void RefineProposal(Bytes body, Receive receive) { Refine(body, false, receive); }

void TypedRefineProposal(Bytes body, Receive receive) { Refine(body, true, receive); }

void ChestContents(Bytes body, Receive receive) {
  // An implausible body is dropped, not raised: the preview just stays empty.
  if (body.size() < ChestKeyBytes || body.size() > MaxChestBytes) return;
  // After the 4-byte key only whole rewards are accepted. A body of 18 bytes leaves 14, which is
  // two rewards; one of 19 leaves a remainder of 1 and is dropped. A body of just the key passes
  // and gives an empty list.
  if ((body.size() - ChestKeyBytes) % ChestReward::WireBytes != 0) return;
  auto chest =
      std::make_shared<const std::vector<ChestReward>>(KelvoChannel::ReadChestContents(body.subspan(ChestKeyBytes)));
  receive(
      WorldEvent{.Kind = WorldKind::ChestContents, .Race = KelvoChannel::Int32(body, 0), .Chest = std::move(chest)});
}

void ShopSign(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{
      .Kind = WorldKind::ShopSign, .Vid = reader.U32(0), .Text = KelvoChannel::ReadName(reader.Slice(4, SignBytes))});
}

void Exchange(Bytes body, Receive receive) {
  auto exchange = std::make_shared<const ExchangeUpdate>(KelvoChannel::ReadExchange(body));
  receive(WorldEvent{.Kind = WorldKind::Exchange, .Exchange = std::move(exchange)});
}

void Dialog(Bytes body, Receive receive) {
  // This check must come before the length check below: with fewer than 3 bytes, the unsigned
  // subtraction there would wrap to a huge number and let any length through.
  if (body.size() < DialogTextOffset) throw Error(ErrorKind::InvalidData, "Incomplete quest dialog.");
  const ByteReader reader(body);
  const uint16_t length = reader.U16(1);
  // Bytes beyond the stated length are tolerated and ignored; only a length that reaches past the
  // body is an error.
  if (body.size() - DialogTextOffset < length) throw Error(ErrorKind::InvalidData, "Invalid quest dialog length.");
  // The text ends at its first NUL, which drops the NUL padding servers put after the script.
  receive(WorldEvent{.Kind = WorldKind::Dialog,
                     .Type = reader.U8(0),
                     .Text = KelvoChannel::ReadText(reader.Slice(DialogTextOffset, length))});
}

// The text comes first and fills bytes 0..64, which puts the duration at 65 and the target id at
// 69. Changing QuestConfirmTextBytes means moving both offsets with it.
void QuestConfirm(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::QuestConfirm,
                     .TargetVid = reader.U32(69),
                     .Duration = reader.I32(65),
                     .Text = KelvoChannel::ReadName(reader.Slice(0, QuestConfirmTextBytes))});
}

void Quest(Bytes body, Receive receive) {
  auto quest = std::make_shared<const QuestUpdate>(KelvoChannel::ReadQuest(body));
  receive(WorldEvent{.Kind = WorldKind::Quest, .Quest = std::move(quest)});
}

// The 33-byte name starts at 4 and ends at 37, where the target id begins; the type follows at 41.
// Value holds the number at byte 0, which the update and delete packets also carry there, so the
// three events can be matched by it.
void QuestTargetCreate(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = WorldKind::QuestTargetCreate,
                     .TargetVid = reader.U32(37),
                     .Type = reader.U8(41),
                     .Value = reader.I32(0),
                     .Text = KelvoChannel::ReadName(reader.Slice(4, QuestTargetNameBytes))});
}

void QuestTargetUpdate(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(
      WorldEvent{.Kind = WorldKind::QuestTargetUpdate, .X = reader.I32(4), .Y = reader.I32(8), .Value = reader.I32(0)});
}

void QuestTargetDelete(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::QuestTargetDelete, .Value = KelvoChannel::Int32(body, 0)});
}

void PartyInvite(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::PartyInvite, .Vid = KelvoChannel::Id(body, 0)});
}

void PartyAdd(Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{
      .Kind = WorldKind::PartyAdd, .Vid = reader.U32(0), .Text = KelvoChannel::ReadName(reader.Slice(4, IncomingDecoders::NameBytes))});
}

void PartyUpdate(Bytes body, Receive receive) {
  const ByteReader reader(body);
  auto stats = std::make_shared<std::vector<int64_t>>(PartyStatCount);
  // Seven int16 values from byte 6, each widened with its sign: the first at 6, the last at 18, so
  // the body needs 20 bytes.
  for (size_t i = 0; i < PartyStatCount; ++i) (*stats)[i] = reader.I16(6 + 2 * i);
  receive(WorldEvent{.Kind = WorldKind::PartyUpdate,
                     .Vid = reader.U32(0),
                     .Type = reader.U8(4),
                     .Value = reader.U8(5),
                     .Stats = std::move(stats)});
}

void PartyRemove(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::PartyRemove, .Vid = KelvoChannel::Id(body, 0)});
}

void PartyParameter(Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::PartyParameter, .Value = ByteReader(body).U8(0)});
}

// Link and unlink share one layout, two actor ids side by side, and differ only in the kind of
// event they raise.
void PartyPair(WorldKind kind, Bytes body, Receive receive) {
  const ByteReader reader(body);
  receive(WorldEvent{.Kind = kind, .Vid = reader.U32(0), .TargetVid = reader.U32(4)});
}

void PartyLink(Bytes body, Receive receive) { PartyPair(WorldKind::PartyLink, body, receive); }

void PartyUnlink(Bytes body, Receive receive) { PartyPair(WorldKind::PartyUnlink, body, receive); }

void GuildNames(const ByteReader& reader, Receive receive) {
  // Records start right after the sub-header. A 33-byte body holds two, at 1 and 17. The condition
  // asks for a whole record, so a shorter tail is ignored and a body with the sub-header alone
  // raises no event.
  for (size_t offset = 1; offset + GuildNameRecordBytes <= reader.Size(); offset += GuildNameRecordBytes) {
    receive(WorldEvent{.Kind = WorldKind::GuildName,
                       .GuildId = reader.U32(offset),
                       .Text = KelvoChannel::ReadName(reader.Slice(offset + 4, GuildNameBytes))});
  }
}

void Guild(Bytes body, Receive receive) {
  // An empty guild body has no sub-header to read and is dropped without an error, unlike an empty
  // shop or messenger body, which raises one.
  if (body.empty()) return;
  const ByteReader reader(body);
  const uint8_t subHeader = reader.U8(0);
  // Name lists end here and are not passed on as a raw payload.
  if (subHeader == GuildNamesSubHeader) return GuildNames(reader, receive);
  // The name lies at bytes 18..30, so the body must have at least 31 bytes, which is what "more
  // than 30" asks for. A shorter information body skips both events and goes on only as a raw
  // payload.
  if (subHeader == GuildInfoSubHeader && body.size() > GuildInfoNamedAbove) {
    const uint32_t guild = reader.U32(5);
    receive(WorldEvent{.Kind = WorldKind::GuildName,
                       .GuildId = guild,
                       .Text = KelvoChannel::ReadName(reader.Slice(18, GuildInfoNameBytes))});
    // Sent after the name event for the same id, so a receiver that looks the name up on this
    // event has already been given it.
    receive(WorldEvent{.Kind = WorldKind::Guild, .GuildId = guild});
  }
  // Reached by guild information as well as by the other sub-headers. The whole body is copied,
  // sub-header included, because the span does not own its bytes and the event may be held for
  // later.
  auto data = std::make_shared<const std::vector<uint8_t>>(body.begin(), body.end());
  receive(WorldEvent{.Kind = WorldKind::GuildPayload, .GuildData = std::move(data)});
}

void GuildLand(Bytes body, Receive receive) {
  // Anything but whole plots is dropped: a partial plot cannot be placed.
  if (body.empty() || body.size() > MaxLandPlots * GuildPlot::WireBytes || body.size() % GuildPlot::WireBytes != 0) {
    return;
  }
  const ByteReader reader(body);
  // The division is exact after the check above: 48 bytes give two plots, read at offsets 0 and
  // 24. The upper limit of 512 plots, or 12288 bytes, also bounds this allocation.
  auto land = std::make_shared<std::vector<GuildPlot>>(body.size() / GuildPlot::WireBytes);
  for (size_t i = 0; i < land->size(); ++i) {
    const size_t offset = i * GuildPlot::WireBytes;
    (*land)[i] = GuildPlot{.Id = reader.U32(offset),
                           .X = reader.I32(offset + 4),
                           .Y = reader.I32(offset + 8),
                           .Width = reader.I32(offset + 12),
                           .Height = reader.I32(offset + 16),
                           .Guild = reader.U32(offset + 20)};
  }
  receive(WorldEvent{.Kind = WorldKind::GuildLand, .Land = std::move(land)});
}

// Storage and depot packets have the same layout, so the kind is not in the body; it comes from
// the wrapper that the header's row names and travels in Type.
void StorageOpen(int32_t kind, Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::StorageOpen, .Type = kind, .Value = ByteReader(body).U8(0)});
}

void StorageDelete(int32_t kind, Bytes body, Receive receive) {
  receive(WorldEvent{.Kind = WorldKind::StorageDelete, .X = ByteReader(body).U8(0), .Type = kind});
}

// Details start at 17, as in the wide item set. Byte 0 of the body is not copied into the event:
// Type carries the storage kind instead.
void StorageSet(int32_t kind, Bytes body, Receive receive) {
  WorldEvent event = ItemPlacement(WorldKind::StorageSet, body, 17);
  event.Type = kind;
  receive(event);
}

void StorageOpened(Bytes body, Receive receive) { StorageOpen(StorageKind, body, receive); }
void DepotOpened(Bytes body, Receive receive) { StorageOpen(DepotKind, body, receive); }
void StorageCleared(Bytes body, Receive receive) { StorageDelete(StorageKind, body, receive); }
void DepotCleared(Bytes body, Receive receive) { StorageDelete(DepotKind, body, receive); }
void DepotSet(Bytes body, Receive receive) { StorageSet(DepotKind, body, receive); }
// Header 85 is read as the storage's own item placement, laid out as the depot's 128. The storage window
// completes deposits and moves only on placements of its kind 3, which would otherwise have no source, and
// 85 has the 50-byte body of the item-placement packets 21 and 128; read as guild land, 50 bytes would be two
// plots and a stray remainder, against the land reader's whole-plot rule.
void StorageItemSet(Bytes body, Receive receive) { StorageSet(StorageKind, body, receive); }

void StorageWrongPassword(Bytes, Receive receive) { receive(WorldEvent{.Kind = WorldKind::StorageWrongPassword}); }

void Switchbot(Bytes body, Receive receive) {
  // The body goes on undecoded, as a copy that the event owns.
  auto data = std::make_shared<const std::vector<uint8_t>>(body.begin(), body.end());
  receive(WorldEvent{.Kind = WorldKind::SwitchbotPayload, .SwitchbotData = std::move(data)});
}

// Offers of a shop being opened: one tab untabbed, else the tab count at byte 5.
void OpenShop(Bytes body, bool tabbed, Receive receive) {
  // A tabbed shop has one more header byte, its tab count, so the tabs start at 6 instead of 5.
  const size_t headerBytes = ShopOwnerBytes + (tabbed ? 1 : 0);
  if (body.size() < headerBytes) throw Error(ErrorKind::InvalidData, "Incomplete shop header.");
  const ByteReader reader(body);
  const size_t tabs = tabbed ? reader.U8(ShopOwnerBytes) : 1;
  const size_t tabBytes = (tabbed ? ShopTabNameBytes + 1 : 0) + ShopItemsBytes;
  // The size must match exactly, with no bytes missing or left over. This check comes before the
  // vector is allocated and before any tab is read, so the loops below stay inside the body. A tab
  // count of 0 or above 6 is refused even if the size would fit.
  if (tabs < 1 || tabs > MaxShopTabs || body.size() != headerBytes + tabs * tabBytes) {
    throw Error(ErrorKind::InvalidData, "Invalid shop tab size.");
  }
  auto shop = std::make_shared<std::vector<ShopTab>>(tabs);
  for (size_t tab = 0; tab < tabs; ++tab) {
    // Tabs lie back to back with a fixed size, so each start can be computed. With tabs, each one
    // begins with a 32-byte name and a coin byte, and its offers start 33 bytes in; an untabbed
    // shop starts with the offers at once.
    size_t offset = headerBytes + tab * tabBytes;
    ShopTab& into = (*shop)[tab];
    if (tabbed) {
      into.Name = KelvoChannel::ReadName(reader.Slice(offset, ShopTabNameBytes));
      into.CoinType = reader.U8(offset + ShopTabNameBytes);
      offset += ShopTabNameBytes + 1;
    }
    for (size_t slot = 0; slot < ShopTab::ShopSlots; ++slot) {
      into.Offers[slot] =
          KelvoChannel::ReadShopOffer(reader.Slice(offset + slot * ShopOffer::WireBytes, ShopOffer::WireBytes), tabbed);
    }
  }
  receive(WorldEvent{.Kind = WorldKind::Shop, .Vid = reader.U32(1), .Type = body[0], .Shop = std::move(shop)});
}

// One friend entry from `offset`: an optional state byte, a name length and the name. Returns the offset after it.
size_t FriendEntry(const ByteReader& reader, size_t offset, uint8_t subHeader, Receive receive) {
  // Only the list and mobile forms carry a state byte. For the other two the sub-header itself
  // gives the state: 1 for online, 0 for offline.
  const bool hasState = subHeader == FriendListSubHeader || subHeader == FriendMobileSubHeader;
  const size_t needed = hasState ? 2 : 1;
  // Needs `offset` to be no larger than the reader's size, or the unsigned difference would wrap.
  // The callers keep to this: they start at 1 in a body that is not empty, and every offset
  // returned from here has been checked against the end.
  if (reader.Size() - offset < needed) throw Error(ErrorKind::InvalidData, TruncatedQuestField);
  const uint8_t state = hasState ? reader.U8(offset) : (subHeader == FriendOnlineSubHeader ? 1 : 0);
  offset += needed;
  // The length is the last byte of the part just skipped, with or without a state byte. For a list
  // entry at offset 1, the state is byte 1, the length byte 2 and the name starts at 3; with a
  // length of 5 the function returns 8.
  const size_t length = reader.U8(offset - 1);
  if (length < 1 || length > MaxFriendNameBytes) throw Error(ErrorKind::InvalidData, "Invalid messenger name length.");
  if (reader.Size() - offset < length) throw Error(ErrorKind::InvalidData, TruncatedQuestField);
  const WorldKind kind = subHeader == FriendMobileSubHeader ? WorldKind::FriendMobile : WorldKind::FriendPresence;
  // Only the lowest bit of the state counts, so a state byte of 3 is reported as 1 and one of 2 as
  // 0.
  receive(WorldEvent{.Kind = kind, .Value = state & 1, .Text = KelvoChannel::ReadName(reader.Slice(offset, length))});
  return offset + length;
}

// The quest record's optional parts, in wire order; each part's size comes from the framing's table.
struct QuestPart {
  // One bit of QuestUpdate::Flags. The same bit is the key by which the framing gives the part's
  // size.
  uint8_t Flag = 0;
  void (*Read)(QuestUpdate& quest, const ByteReader& field) = nullptr;
};

// The order of the rows is part of the format: ReadQuest finds each part only by adding up the
// sizes of the parts before it. A row moved or missing would make every later part read the wrong
// bytes.
constexpr auto QuestParts = std::to_array<QuestPart>({
    {QuestUpdate::BeginFlag, [](QuestUpdate& quest, const ByteReader& field) { quest.Begin = field.U8(0) != 0; }},
    {QuestUpdate::TitleFlag,
     [](QuestUpdate& quest, const ByteReader& field) { quest.Title = KelvoChannel::ReadName(field.Data()); }},
    {QuestUpdate::ClockFlag,
     [](QuestUpdate& quest, const ByteReader& field) { quest.Clock = KelvoChannel::ReadName(field.Data()); }},
    {QuestUpdate::SecondsFlag, [](QuestUpdate& quest, const ByteReader& field) { quest.Seconds = field.I32(0); }},
    {QuestUpdate::CounterFlag,
     [](QuestUpdate& quest, const ByteReader& field) { quest.Counter = KelvoChannel::ReadName(field.Data()); }},
    {QuestUpdate::CountFlag, [](QuestUpdate& quest, const ByteReader& field) { quest.Count = field.I32(0); }},
    {QuestUpdate::IconFlag,
     [](QuestUpdate& quest, const ByteReader& field) { quest.Icon = KelvoChannel::ReadName(field.Data()); }},
});

void Shop(Bytes body, Receive receive) { KelvoChannel::DispatchShop(body, receive); }
void Messenger(Bytes body, Receive receive) { KelvoChannel::DispatchMessenger(body, receive); }

// Rows may stand in any order, since lookup goes through an index by header. A header must be
// unique here and among the world rows; a second row for it makes the first Find throw a
// logic_error.
constexpr auto FeatureDecoders = std::to_array<IncomingDecoder>({
    {20, "ItemSet", ItemSet},
    {21, "ItemSetWide", ItemSetWide},
    {25, "ItemCount", ItemCount},
    {38, "Shop", Shop},
    {39, "ShopSign", ShopSign},
    {42, "Exchange", Exchange},
    {45, "QuestDialog", Dialog},
    {46, "QuestConfirm", QuestConfirm},
    {58, "TargetDrop", TargetDrop},
    {74, "Messenger", Messenger},
    {PacketFraming::GuildHeader, "Guild", Guild},
    {77, "PartyInvite", PartyInvite},
    {78, "PartyAdd", PartyAdd},
    {79, "PartyUpdate", PartyUpdate},
    {80, "PartyRemove", PartyRemove},
    {PacketFraming::QuestHeader, "Quest", Quest},
    {83, "PartyParameter", PartyParameter},
    {85, "StorageItemSet", StorageItemSet},
    {86, "StorageDelete", StorageCleared},
    {87, "StorageWrongPassword", StorageWrongPassword},
    {88, "StorageOpen", StorageOpened},
    {91, "PartyLink", PartyLink},
    {92, "PartyUnlink", PartyUnlink},
    {95, "RefineOffer", RefineProposal},
    {119, "TypedRefineOffer", TypedRefineProposal},
    {122, "DepotOpen", DepotOpened},
    {123, "QuestTargetUpdate", QuestTargetUpdate},
    {124, "QuestTargetDelete", QuestTargetDelete},
    {125, "QuestTargetCreate", QuestTargetCreate},
    {128, "DepotItemSet", DepotSet},
    {129, "DepotDelete", DepotCleared},
    {130, "GuildLand", GuildLand},
    {PacketFraming::SwitchbotHeader, "Switchbot", Switchbot},
    {209, "AlchemyRefine", AlchemyRefine},
    {219, "ChestContents", ChestContents},
});

}  // namespace

// The table has static storage, so the span and the row pointers that the index keeps stay valid.
std::span<const IncomingDecoder> IncomingDecoders::FeatureRows() { return FeatureDecoders; }

// Byte 0 selects the form: 0 and 11 open a shop, 2 replaces a single slot, and the rest become an
// event that carries only the sub-header. The receiver tells them apart by Type, as all of them
// share the kind Shop.
void KelvoChannel::DispatchShop(std::span<const uint8_t> body, Receive receive) {
  if (body.empty()) throw Error(ErrorKind::InvalidData, "Missing shop subheader.");
  const uint8_t subHeader = body[0];
  if (subHeader == UntabbedShop || subHeader == TabbedShop) return OpenShop(body, subHeader == TabbedShop, receive);
  if (subHeader == ShopSlotChanged) {
    if (body.size() != ShopSlotUpdateBytes) throw Error(ErrorKind::InvalidData, "Invalid shop item update.");
    // The changed slot travels in X and its offer in Offer, while Shop stays null. The offer is
    // read in the untabbed form, so its payment item is filled in.
    receive(WorldEvent{.Kind = WorldKind::Shop,
                       .X = body[1],
                       .Type = subHeader,
                       .Offer = ReadShopOffer(body.subspan(2, ShopOffer::WireBytes), false)});
    return;
  }
  // Whatever else the body holds is not read for these sub-headers.
  receive(WorldEvent{.Kind = WorldKind::Shop, .Type = subHeader});
}

void KelvoChannel::DispatchMessenger(std::span<const uint8_t> body, Receive receive) {
  if (body.empty()) throw Error(ErrorKind::InvalidData, TruncatedQuestField);
  const ByteReader reader(body);
  const uint8_t subHeader = body[0];
  if (subHeader == FriendListSubHeader) {
    // Sent before the entries, so a receiver can start a new list on it. It is sent even when the
    // list is empty: a body with the sub-header alone gives this event and no entries.
    receive(WorldEvent{.Kind = WorldKind::FriendList});
    // The list has no entry count; it runs until the body is used up. FriendEntry returns an
    // offset at least 2 bytes further on, so the loop ends. A broken entry raises an error after
    // the entries before it have been delivered.
    for (size_t offset = 1; offset < body.size();) offset = FriendEntry(reader, offset, subHeader, receive);
    return;
  }
  // Unknown sub-headers are ignored rather than treated as an error.
  if (subHeader != FriendOnlineSubHeader && subHeader != FriendOfflineSubHeader && subHeader != FriendMobileSubHeader) {
    return;
  }
  // A notice about one friend holds exactly one entry.
  if (FriendEntry(reader, 1, subHeader, receive) != body.size()) {
    throw Error(ErrorKind::InvalidData, "Invalid messenger payload.");
  }
}

// This and SwitchbotItemDetails both go through DetailsAt, so a change to the record layout there
// reaches both.
std::shared_ptr<const ItemDetails> KelvoChannel::ReadItemDetails(std::span<const uint8_t> body, size_t offset) {
  return DetailsAt(body, offset);
}

std::shared_ptr<const ItemDetails> KelvoChannel::SwitchbotItemDetails(std::span<const uint8_t> bytes, size_t offset) {
  return DetailsAt(bytes, offset);
}

std::string KelvoChannel::GuildText(std::span<const uint8_t> bytes) { return ReadName(bytes); }

ShopOffer KelvoChannel::ReadShopOffer(std::span<const uint8_t> item, bool multi) {
  const ByteReader reader(item);
  // Designated initialisers must follow the order in which the members are declared, not the wire,
  // so the count at byte 12 is read before the amount at 4..11.
  ShopOffer offer{.Vnum = reader.I32(0), .Count = reader.U8(12), .Vode = reader.I64(4)};
  // Only an untabbed shop takes an item as payment; a tabbed one names its coin per tab.
  if (!multi) {
    offer.Currency = reader.I32(13);
    offer.CurrencyCount = reader.I32(17);
  }
  // The details keep this place in both forms of shop: bytes 13..20 still lie in a tabbed offer,
  // they are just not read.
  offer.Details = DetailsAt(item, 22);
  return offer;
}

ExchangeUpdate KelvoChannel::ReadExchange(std::span<const uint8_t> body) {
  const ByteReader reader(body);
  ExchangeUpdate update{.Action = reader.U8(0),
                        .Cell = reader.U16(11),
                        .Window = reader.U8(10),
                        .Count = reader.I32(13),
                        .Mine = reader.U8(1) != 0,
                        .Value = reader.I64(2)};
  // The details record starts at 17 and fills the body to its end, 17 + 33 = 50. ReadDetails
  // decodes it, and the result is then copied into the update's own arrays, as the trade event
  // holds these values directly and not through a shared record.
  const ItemDetails details = ReadDetails(ByteReader(reader.Slice(17, ItemDetails::WireBytes)));
  update.Sockets = details.Sockets;
  update.Attributes = details.Attributes;
  return update;
}

QuestUpdate KelvoChannel::ReadQuest(std::span<const uint8_t> body) {
  if (body.size() < PacketFraming::QuestFixedBytes) throw Error(ErrorKind::InvalidData, "Incomplete quest packet");
  const ByteReader reader(body);
  QuestUpdate quest{.Index = reader.U16(0), .Category = reader.U16(2), .Flags = reader.U8(4)};
  size_t offset = PacketFraming::QuestFixedBytes;
  for (const QuestPart& part : QuestParts) {
    // A part that is not flagged takes no bytes on the wire, so it is skipped without moving the
    // offset, and its field keeps its default. With no flags set, the fixed part is the whole
    // quest.
    if ((quest.Flags & part.Flag) == 0) continue;
    const size_t size = PacketFraming::QuestVariableBytes(part.Flag);
    // The offset never passes the end, because the fixed part and each earlier part were checked
    // first; the subtraction therefore cannot wrap.
    if (body.size() - offset < size) throw Error(ErrorKind::InvalidData, TruncatedQuestField);
    part.Read(quest, ByteReader(reader.Slice(offset, size)));
    offset += size;
  }
  // Bytes left after the last flagged part are not treated as an error here.
  return quest;
}

RefineOffer KelvoChannel::ReadRefineOffer(std::span<const uint8_t> bytes, bool hasType) {
  ByteReader reader(bytes);
  RefineOffer offer;
  if (hasType) {
    offer.Type = reader.U8(0);
    // Dropping the type byte here lets all the offsets below serve both forms: the cell, for
    // example, is byte 1 of a typed body and byte 0 of the plain one.
    reader = ByteReader(reader.From(1));
  }
  offer.Cell = reader.U8(0);
  offer.Source = reader.I32(1);
  offer.Result = reader.I32(5);
  const size_t materials = reader.U8(9);
  offer.Cost = reader.I32(10);
  offer.Probability = reader.I32(14);
  // The count comes from the wire, so it is limited before it sets the size of the reservation and
  // the number of reads.
  if (materials > RefineOffer::MaxMaterials) {
    throw Error(ErrorKind::InvalidData, "Invalid native refine material count.");
  }
  offer.Materials.reserve(materials);
  for (size_t i = 0; i < materials; ++i) {
    // Each material is two int32 values: the first pair is read at 18 and 22, the second at 26 and
    // 30.
    const size_t offset = RefineMaterialsOffset + i * RefineMaterialBytes;
    offer.Materials.push_back({reader.I32(offset), reader.I32(offset + 4)});
  }
  return offer;
}

std::vector<ChestReward> KelvoChannel::ReadChestContents(std::span<const uint8_t> bytes) {
  const ByteReader reader(bytes);
  // The division rounds down, so a partial reward at the end would be left out; ChestContents has
  // already refused such bodies before it calls this.
  std::vector<ChestReward> rewards(bytes.size() / ChestReward::WireBytes);
  for (size_t i = 0; i < rewards.size(); ++i) {
    const size_t offset = i * ChestReward::WireBytes;
    rewards[i] = ChestReward{.Page = reader.U8(offset),
                             .Slot = reader.U8(offset + 1),
                             .Vnum = reader.I32(offset + 2),
                             .Count = reader.U8(offset + 6)};
  }
  return rewards;
}

}  // namespace Kelvox::Network
