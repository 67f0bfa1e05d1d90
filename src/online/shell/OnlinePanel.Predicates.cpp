// What the online panel's world answers when a panel asks: the predicates handed to the panels' constructors and
// the readings of the panels' state they are made of. Each is evaluated when called.

#include "online/shell/OnlinePanel.h"

namespace Kelvox::Network {

bool OnlinePanel::Dead() const { return life_ && life_->Dead(); }
bool OnlinePanel::Fishing() const { return fishing_ && fishing_->Active(); }
bool OnlinePanel::Mining() const { return mining_ && mining_->Active(); }
bool OnlinePanel::Typing() const { return chat_ && chat_->Typing(); }
bool OnlinePanel::DialogOpen() const { return actors_ && actors_->DialogOpen(); }
bool OnlinePanel::ConfirmOpen() const { return quests_ && quests_->ConfirmOpen(); }
bool OnlinePanel::ExchangeOpen() const { return exchange_ && exchange_->IsOpen(); }
bool OnlinePanel::HasFishingRod() const {
  return inventory_ && OnlineInventoryPort::IsFishingRod(inventory_->EquippedWeapon());
}

bool OnlinePanel::CanFish() const {
  return inWorld_ && !Dead() && !IsOpen() && !DialogOpen() && !ConfirmOpen() && !ExchangeOpen() && !Typing();
}

bool OnlinePanel::CanSocial() const { return CanFish() && !Fishing(); }

bool OnlinePanel::CanOpenService() const {
  return inWorld_ && !Dead() && !IsOpen() && !ExchangeOpen() && !Typing();
}

bool OnlinePanel::CanOpenPremiumShop() const {
  return CanSocial() && !(inventory_ && inventory_->ViewOpen()) && !(options_ && options_->Showing()) &&
         !(minimap_ && minimap_->AtlasOpen()) && !(playerShops_ && playerShops_->ClassicOpen()) && !Mining();
}

}  // namespace Kelvox::Network
