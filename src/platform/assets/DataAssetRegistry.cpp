/*
 * Holds the data asset types with their names and factories in one list, searched in order under a
 * mutex. Lookups first cut the tag down to its name; Add keeps both types and names unique, so the
 * first match is the only one.
 */
#include "platform/assets/DataAssetRegistry.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace Kelvox::Platform {

namespace {

struct Registration {
  std::type_index type;
  std::string name;
  DataAssetRegistry::Factory factory;
};

struct Table {
  std::mutex mutex;
  std::vector<Registration> entries;
};

// The one process-wide table: types register once at start-up, before any pack is read.
Table& Registrations() {
  static Table table;
  return table;
}

// Empty both for a tag without the prefix and for the bare prefix; callers treat either as no
// match.
std::string_view NameOfTag(std::string_view tag) {
  if (!tag.starts_with(DataAssetRegistry::kTagPrefix)) return {};
  return tag.substr(DataAssetRegistry::kTagPrefix.size());
}

}  // namespace

void DataAssetRegistry::Add(std::type_index type, std::string typeName, Factory factory) {
  Table& table = Registrations();
  std::lock_guard lock(table.mutex);
  // One call can drop two entries: with (A, x) and (B, y) held, adding (A, y) leaves only the new
  // one.
  std::erase_if(table.entries, [&](const Registration& r) { return r.type == type || r.name == typeName; });
  table.entries.push_back(Registration{type, std::move(typeName), std::move(factory)});
}

DataAssetRegistry::Factory DataAssetRegistry::FactoryFor(std::string_view tag) {
  const std::string_view name = NameOfTag(tag);
  if (name.empty()) return {};
  Table& table = Registrations();
  std::lock_guard lock(table.mutex);
  for (const Registration& r : table.entries) {
    // Returns a copy, so the caller runs the factory after the lock is released and nested loads
    // can search the table again.
    if (r.name == name) return r.factory;
  }
  return {};
}

bool DataAssetRegistry::IsTagOf(std::type_index type, std::string_view tag) {
  const std::string_view name = NameOfTag(tag);
  if (name.empty()) return false;
  Table& table = Registrations();
  std::lock_guard lock(table.mutex);
  for (const Registration& r : table.entries) {
    if (r.type == type) return r.name == name;
  }
  return false;
}

}  // namespace Kelvox::Platform
