/*
 * Estimates what an event keeps in memory and holds the event only if the running total stays
 * within the cap. Hold calls HeldBytes before each push, and HeldBytes follows the event's
 * pointers through small templates that count a null pointer as 0.
 */
#include "protocol/EntryEvents.h"

#include "platform/core/Error.h"

namespace Kelvox::Network {

namespace {

template <class T>
size_t Owned(const std::shared_ptr<const T>& pointer) {
  return pointer ? sizeof(T) : 0;
}

template <class T>
size_t Items(const std::shared_ptr<const std::vector<T>>& items) {
  return items ? sizeof(*items) + items->capacity() * sizeof(T) : 0;
}

size_t OfferBytes(const ShopOffer& offer) { return Owned(offer.Details); }

}  // namespace

size_t EntryEvents::HeldBytes(const WorldEvent& event) {
  size_t bytes = sizeof(WorldEvent) + event.Text.capacity() + event.Sender.capacity() + OfferBytes(event.Offer);
  if (event.Quest) {
    const QuestUpdate& quest = *event.Quest;
    bytes += sizeof(QuestUpdate) + quest.Title.capacity() + quest.Clock.capacity() + quest.Counter.capacity() +
             quest.Icon.capacity();
  }
  if (event.Shop) {
    bytes += Items(event.Shop);
    // Items has counted the tab records; this adds their name buffers and the details their offers
    // point to.
    for (const ShopTab& tab : *event.Shop) {
      bytes += tab.Name.capacity();
      for (const ShopOffer& offer : tab.Offers) bytes += OfferBytes(offer);
    }
  }
  if (event.Refine) bytes += sizeof(RefineOffer) + event.Refine->Materials.capacity() * sizeof(RefineMaterial);
  return bytes + Items(event.Stats) + Owned(event.Appearance) + Owned(event.Exchange) + Owned(event.Item) +
         Items(event.Chest) + Items(event.GuildData) + Items(event.SwitchbotData) + Items(event.Land);
}

void EntryEvents::Hold(const WorldEvent& event) {
  bytes_ += HeldBytes(event);
  // The total already includes the new event, and a total of exactly MaxBytes still passes.
  if (bytes_ > MaxBytes) {
    // Swapping with an empty vector gives the buffer back; clear() would keep its capacity.
    std::vector<WorldEvent>().swap(events_);
    bytes_ = 0;
    throw Platform::Error(Platform::ErrorKind::InvalidData, TooLargeMessage);
  }
  events_.push_back(event);
}

}  // namespace Kelvox::Network
