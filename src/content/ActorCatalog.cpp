/*
 * Builds the catalog from JSON and answers lookups by race number. FromContentJson reads each
 * record into an Entry, drops the malformed and repeated ones, and stores the rest in a vector
 * with a map from race to position. Lookups go through that map and return pointers that share
 * ownership of the whole catalog. After loading, the vector stays unchanged, which keeps those
 * positions and pointers valid.
 */
#include "content/ActorCatalog.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "content/ContentJsonAsset.h"
#include "platform/core/Log.h"

namespace Kelvox::Network {

namespace {

using Fields = ContentJsonAsset::Fields;
using ClipField = Platform::AssetRef<ActorCatalog::Clip> ActorCatalog::Entry::*;

constexpr std::string_view kEntries = "entries";

// Pairs a JSON field name with a pointer to the member it fills, so one loop can read all the
// clips. A new clip needs a member in Entry and a row in kClips, whose size must grow with it.
struct ClipSlot {
  std::string_view key{};
  ClipField field = nullptr;
};

// Every clip of an entry under its field name.
constexpr std::array<ClipSlot, 24> kClips{{
    {"idle", &ActorCatalog::Entry::idle},
    {"move", &ActorCatalog::Entry::move},
    {"walk", &ActorCatalog::Entry::walk},
    {"hit", &ActorCatalog::Entry::hit},
    {"attack", &ActorCatalog::Entry::attack},
    {"dead", &ActorCatalog::Entry::dead},
    {"swordIdle", &ActorCatalog::Entry::swordIdle},
    {"swordMove", &ActorCatalog::Entry::swordMove},
    {"swordAttack", &ActorCatalog::Entry::swordAttack},
    {"mountedIdle", &ActorCatalog::Entry::mountedIdle},
    {"mountedMove", &ActorCatalog::Entry::mountedMove},
    {"mountedWalk", &ActorCatalog::Entry::mountedWalk},
    {"mountedBowIdle", &ActorCatalog::Entry::mountedBowIdle},
    {"mountedBowMove", &ActorCatalog::Entry::mountedBowMove},
    {"introIdle", &ActorCatalog::Entry::introIdle},
    {"introSelected", &ActorCatalog::Entry::introSelected},
    {"fishingIdle", &ActorCatalog::Entry::fishingIdle},
    {"fishingMove", &ActorCatalog::Entry::fishingMove},
    {"fishingThrow", &ActorCatalog::Entry::fishingThrow},
    {"fishingWait", &ActorCatalog::Entry::fishingWait},
    {"fishingStop", &ActorCatalog::Entry::fishingStop},
    {"fishingCatch", &ActorCatalog::Entry::fishingCatch},
    {"fishingFail", &ActorCatalog::Entry::fishingFail},
    {"dig", &ActorCatalog::Entry::dig},
}};

// Returns an entry even when a field was bad. The caller must ask the same Fields object whether
// it is Ok before using the result.
ActorCatalog::Entry ReadEntry(Fields& fields) {
  ActorCatalog::Entry entry;
  entry.race = fields.Int32("race");
  entry.level = fields.Int32("level");
  entry.label = fields.Text("label");
  entry.model = fields.Reference<ActorCatalog::Model>("model");
  entry.skin = fields.Reference<Platform::Texture2D>("skin");
  for (const ClipSlot& slot : kClips) entry.*slot.field = fields.Reference<ActorCatalog::Clip>(slot.key);
  fields.Each("emotions", [&](Fields& emotion) {
    entry.emotions.push_back({emotion.Text("alias"), emotion.Reference<ActorCatalog::Clip>("clip")});
  });
  return entry;
}

}  // namespace

std::shared_ptr<const ActorCatalog> ActorCatalog::Load(std::string_view name) {
  return ContentJsonAsset::Load<ActorCatalog>(name);
}

std::shared_ptr<const ActorCatalog> ActorCatalog::FromContentJson(const nlohmann::json& root, std::string_view name) {
  auto catalog = std::make_shared<ActorCatalog>();
  Fields fields(root);
  const nlohmann::json* entries = fields.List(kEntries);
  // Without a list the result is an empty catalog, not null, so lookups on it simply find nothing.
  if (entries == nullptr) return catalog;
  catalog->entries_.reserve(entries->size());
  catalog->byRace_.reserve(entries->size());
  size_t skipped = 0;
  size_t repeated = 0;
  for (const nlohmann::json& record : *entries) {
    Fields entryFields(record);
    Entry entry = ReadEntry(entryFields);
    // Tested before the race is registered, so a malformed record cannot claim a race that a good
    // record further down also has. The map receives the position the entry is about to take, and
    // the entry is appended if the race was new. Races 5, 7, 5 give 5 at 0 and 7 at 1; the third
    // is counted as repeated and both containers stay in step.
    if (!entryFields.Ok()) {
      ++skipped;
    } else if (!catalog->byRace_.emplace(entry.race, catalog->entries_.size()).second) {
      ++repeated;
    } else {
      catalog->entries_.push_back(std::move(entry));
    }
  }
  ContentJsonAsset::WarnSkipped(name, kEntries, skipped, entries->size());
  if (repeated > 0) {
    Platform::Log::Warning(
        fmt::format("Game data {}: {} entries repeat a race; the first entry of each race is kept.", name, repeated));
  }
  return catalog;
}

std::shared_ptr<const ActorCatalog::Entry> ActorCatalog::TryGetLocal(int32_t race) const {
  const auto found = byRace_.find(race);
  if (found == byRace_.end()) return nullptr;
  // The pointer aims at the entry but owns the catalog, so no Entry is copied. This needs the
  // catalog itself to be held by a shared_ptr, as FromContentJson creates it.
  return {shared_from_this(), &entries_[found->second]};
}

std::shared_ptr<const ActorCatalog::Entry> ActorCatalog::TryGet(int32_t race) const {
  if (auto local = TryGetLocal(race)) return local;
  // Both ends of the range belong to it: 20114 and 20118 go on to the premium catalog, 20113 and
  // 20119 end here with null.
  if (race < FirstPremiumMount || race > LastPremiumMount) return nullptr;
  const std::shared_ptr<const ActorCatalog> premium = Load(PremiumMounts);
  // TryGetLocal rather than TryGet, so a race the premium catalog lacks gives null instead of
  // loading that catalog again and again. The returned entry keeps the catalog alive after this
  // local pointer is gone.
  return premium ? premium->TryGetLocal(race) : nullptr;
}

}  // namespace Kelvox::Network
