#pragma once
// What a WorldEvent is about; the kind decides which of the event's fields are set (listed per value below,
// every other field stays 0, empty or null). The numbers are fixed: panels and logs rely on them.

#include <array>
#include <cstdint>
#include <string_view>

namespace Kelvox::Network {

enum class WorldKind : int32_t {
  Add = 0,                 // Vid, Angle, X, Y, Type (actor type), Race, Value, Appearance (affect flags only)
  Name = 1,                // Vid, Text (name), GuildId, Value
  Remove = 2,              // Vid
  Move = 3,                // Vid, Type (movement kind), Angle, X, Y, Duration
  Walk = 4,                // Vid, Value
  Sync = 5,                // Vid, X, Y
  Dead = 6,                // Vid (0 when the player died)
  Target = 7,              // Vid, Value (health percent)
  Damage = 8,              // Vid, Type, Value
  Dialog = 9,              // Type, Text (dialog script)
  Shop = 10,               // Type (sub-header); Vid and Shop when opened; X and Offer when a slot changed
  Health = 11,             // Value (and Vid for a single point change)
  MaxHealth = 12,          // Value
  Revived = 13,            // nothing else
  Warp = 14,               // X, Y, Value (game port)
  Chat = 15,               // Type (chat type), Vid, Value, Text
  ItemSet = 16,            // Type (window), X (cell), Race (vnum, 0 = empty), Value (count), Item
  ItemCount = 17,          // Type (window), X (cell), Value (count), Item
  GroundAdd = 18,          // Vid (drop id), X, Y, Race (vnum)
  GroundRemove = 19,       // Vid
  GroundOwner = 20,        // Vid, Text (owner name, empty = anyone)
  Gold = 21,               // Amount (gold); Delta (change) for a single point change
  Mana = 22,               // Value
  MaxMana = 23,            // Value
  CastingSpeed = 24,       // Value
  SkillLevel = 25,         // Type (skill index), Race (first byte of the skill record), Value (second byte)
  QuickSlotSet = 26,       // X (slot), Type, Value
  QuickSlotDelete = 27,    // X (slot)
  QuickSlotSwap = 28,      // X, Y (slots)
  Fly = 29,                // Type, Vid, TargetVid
  Special = 30,            // Type, Vid
  Level = 31,              // Value (and Vid for a single point change)
  PointEffect = 32,        // Vid, Text "SKILLUP"
  Guild = 33,              // Vid, GuildId
  GuildName = 34,          // Text (guild name), GuildId
  Experience = 35,         // Amount
  NextExperience = 36,     // Amount
  Whisper = 37,            // Type, Sender, Text
  Quest = 38,              // Quest
  QuestConfirm = 39,       // Text, Duration, TargetVid (the confirmation id)
  SkillGroup = 40,         // Value
  SkillPoints = 41,        // Value
  AffectAdd = 42,          // Type (affect), X (applied point), Value, Race (a flag), Duration
  AffectRemove = 43,       // Type (affect), X (applied point)
  CharacterStats = 44,     // Stats (255 points)
  CharacterPoint = 45,     // Vid, Type (point number), Amount (new value)
  Appearance = 46,         // Vid, Appearance
  Pvp = 47,                // Vid, TargetVid, Type
  Exchange = 48,           // Exchange
  Fishing = 49,            // Type, Vid or Race, Angle
  PartyInvite = 50,        // Vid
  PartyAdd = 51,           // Vid, Text (name)
  PartyUpdate = 52,        // Vid, Type, Value, Stats (7 values)
  PartyRemove = 53,        // Vid
  PartyLink = 54,          // Vid, TargetVid
  PartyUnlink = 55,        // Vid, TargetVid
  PartyParameter = 56,     // Value
  FriendList = 57,         // nothing else; one FriendPresence per friend follows
  FriendPresence = 58,     // Text (name), Value (1 online, 0 offline)
  FriendMobile = 59,       // Text (name), Value (0 or 1)
  FriendRemoveSent = 60,   // Text (name); made by the session, not read from the wire
  QuestTargetCreate = 61,  // Value (target id), Text, TargetVid, Type
  QuestTargetUpdate = 62,  // Value (target id), X, Y
  QuestTargetDelete = 63,  // Value (target id)
  RefineOffer = 64,        // Refine
  StorageOpen = 65,        // Type (3 storage, 4 item-mall depot), Value
  StorageSet = 66,         // Type 4, X (cell), Race (vnum), Value (count), Item
  StorageDelete = 67,      // Type, X (cell)
  StorageWrongPassword = 68,  // nothing else
  DigMotion = 69,             // Vid, TargetVid, Value
  ChestContents = 70,         // Race (the chest's key), Chest
  TargetDrop = 71,            // Vid (the monster), Race (its race), X (item vnum), Value (count)
  GuildPayload = 72,          // GuildData
  SwitchbotPayload = 73,      // SwitchbotData
  ShopSign = 74,              // Vid, Text (sign, empty = no shop)
  AlchemyRefine = 75,         // Type, X (cell), Y
  GuildLand = 76,             // Land
  CharacterSelect = 77,       // nothing else; consumed by the session and never forwarded
};

inline constexpr int32_t WorldKindCount = 78;

namespace Detail {
inline constexpr std::array<std::string_view, WorldKindCount> WorldKindNames = {
    "Add",
    "Name",
    "Remove",
    "Move",
    "Walk",
    "Sync",
    "Dead",
    "Target",
    "Damage",
    "Dialog",
    "Shop",
    "Health",
    "MaxHealth",
    "Revived",
    "Warp",
    "Chat",
    "ItemSet",
    "ItemCount",
    "GroundAdd",
    "GroundRemove",
    "GroundOwner",
    "Gold",
    "Mana",
    "MaxMana",
    "CastingSpeed",
    "SkillLevel",
    "QuickSlotSet",
    "QuickSlotDelete",
    "QuickSlotSwap",
    "Fly",
    "Special",
    "Level",
    "PointEffect",
    "Guild",
    "GuildName",
    "Experience",
    "NextExperience",
    "Whisper",
    "Quest",
    "QuestConfirm",
    "SkillGroup",
    "SkillPoints",
    "AffectAdd",
    "AffectRemove",
    "CharacterStats",
    "CharacterPoint",
    "Appearance",
    "Pvp",
    "Exchange",
    "Fishing",
    "PartyInvite",
    "PartyAdd",
    "PartyUpdate",
    "PartyRemove",
    "PartyLink",
    "PartyUnlink",
    "PartyParameter",
    "FriendList",
    "FriendPresence",
    "FriendMobile",
    "FriendRemoveSent",
    "QuestTargetCreate",
    "QuestTargetUpdate",
    "QuestTargetDelete",
    "RefineOffer",
    "StorageOpen",
    "StorageSet",
    "StorageDelete",
    "StorageWrongPassword",
    "DigMotion",
    "ChestContents",
    "TargetDrop",
    "GuildPayload",
    "SwitchbotPayload",
    "ShopSign",
    "AlchemyRefine",
    "GuildLand",
    "CharacterSelect",
};
// A short initialiser list would leave trailing names empty without a compile error.
static_assert(!WorldKindNames.back().empty());
}  // namespace Detail

// The enumerator's name, for logs; "Unknown" for a number outside the enumeration.
constexpr std::string_view WorldKindName(WorldKind kind) {
  const auto index = static_cast<int32_t>(kind);
  if (index < 0 || index >= WorldKindCount) return "Unknown";
  return Detail::WorldKindNames[static_cast<size_t>(index)];
}

}  // namespace Kelvox::Network
