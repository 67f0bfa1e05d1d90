/*
 * Turns the JSON list of affects into a map keyed by (type, point) and answers lookups from it.
 * Load asks the content layer for the parsed catalog, FromContentJson builds it from the JSON
 * root, and Find then reads the finished map. Bad input is counted and reported once per load, not
 * once per record, so one faulty record costs neither the rest of the list nor a flood of log
 * lines.
 */
#include "online/shell/AffectCatalog.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "content/ContentJsonAsset.h"
#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Log.h"

namespace Kelvox::Network {

namespace {

using Fields = ContentJsonAsset::Fields;

constexpr std::string_view kAffects = "affects";

AffectCatalog::Definition ReadDefinition(Fields& fields) {
  AffectCatalog::Definition definition;
  definition.type = fields.Int32("type");
  definition.point = fields.Int32("point");
  definition.name = fields.Text("name");
  definition.icon = fields.Text("icon");
  definition.debuff = fields.Bool("debuff");
  return definition;
}

}  // namespace

std::shared_ptr<const AffectCatalog> AffectCatalog::Load() {
  auto catalog = ContentJsonAsset::Load<AffectCatalog>(Resource);
  // Unreadable text was reported when it was read; only an absent asset is left to report.
  if (!catalog && !PatchContent::Load<Platform::TextAsset>(Resource)) {
    Platform::Log::Warning(fmt::format("Game data {} is missing; no affect is shown.", Resource));
  }
  return catalog;
}

const AffectCatalog::Definition* AffectCatalog::Find(int32_t type, int32_t point) const {
  const auto found = definitions_.find({type, point});
  return found == definitions_.end() ? nullptr : &found->second;
}

std::shared_ptr<const AffectCatalog> AffectCatalog::FromContentJson(const nlohmann::json& root,
                                                                    std::string_view name) {
  auto catalog = std::make_shared<AffectCatalog>();
  Fields fields(root);
  const nlohmann::json* affects = fields.List(kAffects);
  if (affects == nullptr) {
    Platform::Log::Warning(fmt::format("Game data {} has no {} list; no affect is shown.", name, kAffects));
    // An empty catalog rather than null: Find answers null for each pair, and callers need no
    // separate path for a missing list.
    return catalog;
  }
  size_t skipped = 0;
  size_t repeated = 0;
  for (const nlohmann::json& record : *affects) {
    Fields recordFields(record);
    Definition definition = ReadDefinition(recordFields);
    // Asked after all the fields have been read, so a single bad field drops the whole record
    // instead of storing it half filled.
    if (!recordFields.Ok()) {
      ++skipped;
      continue;
    }
    const std::pair key{definition.type, definition.point};
    // The key is copied out before the definition is moved. With (7, 0) listed twice, the second
    // try_emplace returns false, the stored definition stays as it was and repeated becomes 1.
    if (!catalog->definitions_.try_emplace(key, std::move(definition)).second) ++repeated;
  }
  ContentJsonAsset::WarnSkipped(name, kAffects, skipped, affects->size());
  if (repeated > 0) {
    Platform::Log::Warning(fmt::format("Game data {}: {} of {} {} repeat a (type, point) pair listed before; the "
                                       "first definition of each pair is kept.",
                                       name, repeated, affects->size(), kAffects));
  }
  return catalog;
}

}  // namespace Kelvox::Network
