#pragma once
// Everything the game channel reports reaches the rest of the client as one WorldEvent: Kind says which
// fields are set (see WorldKind), every other field is 0, empty or null.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ChestReward.h"
#include "protocol/ExchangeUpdate.h"
#include "protocol/GuildPlot.h"
#include "protocol/ItemDetails.h"
#include "protocol/PlayerAppearance.h"
#include "protocol/QuestUpdate.h"
#include "protocol/RefineOffer.h"
#include "protocol/ShopOffer.h"
#include "protocol/ShopTab.h"
#include "protocol/WorldKind.h"

namespace Kelvox::Network {

// Each reader gets its own copy of an event, so the records and arrays inside are shared, read-only and
// never deep-copied; a copy costs a few reference counts and the two texts.
struct WorldEvent {
  WorldKind Kind = WorldKind::Add;
  uint32_t Vid = 0;        // the actor the event is about, 0 = the player or none
  uint32_t TargetVid = 0;  // a second actor or id
  uint32_t GuildId = 0;
  int32_t X = 0;  // a server position, or a cell, slot or small number where the kind says so
  int32_t Y = 0;
  int32_t Race = 0;  // an actor race or item number, or another number where the kind says so
  int32_t Type = 0;  // a sub-kind (actor type, chat type, window, point type, phase)
  int32_t Value = 0;
  int32_t Duration = 0;
  float Angle = 0.0f;  // degrees
  std::string Text{};
  std::string Sender{};
  int64_t Amount = 0;
  int64_t Delta = 0;
  std::shared_ptr<const QuestUpdate> Quest{};
  std::shared_ptr<const std::vector<ShopTab>> Shop{};
  // By value: an emptied slot is a meaningful zero record, and the record is small.
  ShopOffer Offer{};
  std::shared_ptr<const std::vector<int64_t>> Stats{};
  std::shared_ptr<const PlayerAppearance> Appearance{};
  std::shared_ptr<const ExchangeUpdate> Exchange{};
  std::shared_ptr<const ItemDetails> Item{};
  std::shared_ptr<const RefineOffer> Refine{};
  std::shared_ptr<const std::vector<ChestReward>> Chest{};
  std::shared_ptr<const std::vector<uint8_t>> GuildData{};  // the sub-type byte, then the guild packet's data
  std::shared_ptr<const std::vector<uint8_t>> SwitchbotData{};
  std::shared_ptr<const std::vector<GuildPlot>> Land{};
};

}  // namespace Kelvox::Network
