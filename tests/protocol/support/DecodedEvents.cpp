/*
 * Compares lists of decoded world events and explains a mismatch in words a failing test can
 * print. SameEvents walks both lists in step and asks EventDifference for the name of a differing
 * field, which in turn hands pointers, offers and shops to the helpers that look at what they
 * hold. Describe then adds a short picture of both events to the message. FailedWith covers the
 * other outcome of a decoding call, the error it raised and the number of events delivered before
 * it. Nothing here keeps state between calls.
 */
#include "protocol/support/DecodedEvents.h"

#include <fmt/format.h>

namespace Kelvox::Testing {

namespace {

// Records compare by content here: each decoded event carries records of its own, so identity says nothing.
template <class T>
bool SameRecord(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  // Two absent records count as equal and one absent record as a difference; past this line both
  // pointers can be dereferenced.
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// The details hang off a shared pointer, so they go through SameRecord: two offers with separate
// but equal details are the same offer.
bool SameOffer(const Network::ShopOffer& a, const Network::ShopOffer& b) {
  return a.Vnum == b.Vnum && a.Count == b.Count && a.Currency == b.Currency && a.CurrencyCount == b.CurrencyCount &&
         a.Vode == b.Vode && SameRecord(a.Details, b.Details);
}

bool SameShop(const std::shared_ptr<const std::vector<Network::ShopTab>>& a,
              const std::shared_ptr<const std::vector<Network::ShopTab>>& b) {
  if (!a || !b) return !a && !b;
  // Both lists are indexed with the same `tab` below, so unequal lengths must end the comparison
  // here or the shorter one would be read past its end.
  if (a->size() != b->size()) return false;
  for (size_t tab = 0; tab < a->size(); ++tab) {
    const Network::ShopTab& left = (*a)[tab];
    const Network::ShopTab& right = (*b)[tab];
    if (left.Name != right.Name || left.CoinType != right.CoinType) return false;
    // Every slot of the tab takes part, so a leftover value in a slot the test did not mean to
    // fill shows up as a difference.
    for (size_t slot = 0; slot < Network::ShopTab::ShopSlots; ++slot) {
      if (!SameOffer(left.Offers[slot], right.Offers[slot])) return false;
    }
  }
  return true;
}

// Prints a selection of the fields. When the difference lies in another one, such as Duration or
// Sender, the two descriptions can look identical and just the field name given by SameEvents
// tells them apart.
std::string Describe(const WorldEvent& event) {
  return fmt::format("{0} (Vid {1}, X {2}, Y {3}, Race {4}, Type {5}, Value {6}, Text \"{7}\")",
                     Network::WorldKindName(event.Kind), event.Vid, event.X, event.Y, event.Race, event.Type,
                     event.Value, event.Text);
}

}  // namespace

std::string EventDifference(const WorldEvent& a, const WorldEvent& b) {
  // The whole table is computed before any entry is looked at, so each comparison must cope with
  // events of every kind, including those whose record pointers are null. A field of WorldEvent
  // without a row here is not compared at all.
  const std::pair<const char*, bool> fields[] = {
      {"Kind", a.Kind == b.Kind},
      {"Vid", a.Vid == b.Vid},
      {"TargetVid", a.TargetVid == b.TargetVid},
      {"GuildId", a.GuildId == b.GuildId},
      {"X", a.X == b.X},
      {"Y", a.Y == b.Y},
      {"Race", a.Race == b.Race},
      {"Type", a.Type == b.Type},
      {"Value", a.Value == b.Value},
      {"Duration", a.Duration == b.Duration},
      {"Angle", a.Angle == b.Angle},
      {"Text", a.Text == b.Text},
      {"Sender", a.Sender == b.Sender},
      {"Amount", a.Amount == b.Amount},
      {"Delta", a.Delta == b.Delta},
      {"Quest", SameRecord(a.Quest, b.Quest)},
      {"Shop", SameShop(a.Shop, b.Shop)},
      {"Offer", SameOffer(a.Offer, b.Offer)},
      {"Stats", SameRecord(a.Stats, b.Stats)},
      {"Appearance", SameRecord(a.Appearance, b.Appearance)},
      {"Exchange", SameRecord(a.Exchange, b.Exchange)},
      {"Item", SameRecord(a.Item, b.Item)},
      {"Refine", SameRecord(a.Refine, b.Refine)},
      {"Chest", SameRecord(a.Chest, b.Chest)},
      {"GuildData", SameRecord(a.GuildData, b.GuildData)},
      {"SwitchbotData", SameRecord(a.SwitchbotData, b.SwitchbotData)},
      {"Land", SameRecord(a.Land, b.Land)},
  };
  // Table order decides which name is reported: events that differ in both X and Text give "X".
  for (const auto& [name, same] : fields) {
    if (!same) return name;
  }
  return {};
}

::testing::AssertionResult SameEvents(const std::vector<WorldEvent>& actual, const std::vector<WorldEvent>& expected) {
  // The shared length is compared before the sizes, so a missing event in the middle is reported
  // where the lists part. With A, C against A, B, C the message names event 1 rather than the
  // sizes 2 and 3.
  for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    const std::string difference = EventDifference(actual[i], expected[i]);
    if (!difference.empty()) {
      return ::testing::AssertionFailure() << "event " << i << " differs in " << difference << ": got "
                                           << Describe(actual[i]) << ", expected " << Describe(expected[i]);
    }
  }
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << actual.size() << " events, expected " << expected.size();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult FailedWith(const Decoded& decoded, Platform::ErrorKind kind, const std::string& message,
                                      size_t events) {
  // The checks run from the coarsest to the finest, and the kind must be known to exist before the
  // next line dereferences it.
  if (!decoded.failureKind)
    return ::testing::AssertionFailure() << "no failure, " << decoded.events.size() << " events";
  if (*decoded.failureKind != kind) {
    return ::testing::AssertionFailure() << "failed as " << Platform::KindName(*decoded.failureKind) << ": "
                                         << decoded.failure;
  }
  if (decoded.failure != message) return ::testing::AssertionFailure() << "message \"" << decoded.failure << "\"";
  if (decoded.events.size() != events) {
    return ::testing::AssertionFailure() << decoded.events.size() << " events before the failure, expected " << events;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace Kelvox::Testing
