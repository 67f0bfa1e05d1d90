/*
 * Keeps the registered travel sources in one process-wide list, in order of registration, and
 * hands out the last one as current. Registering returns a subscription whose callback takes that
 * entry out again. Additions and removals raise the generation, so a cache can compare numbers
 * instead of pointers.
 */
#include "protocol/TravelContentSource.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kelvox::Network {

namespace {

struct Registration {
  uint64_t id = 0;
  std::shared_ptr<TravelContentSource> source;
};

struct Registry {
  std::vector<Registration> sources;
  uint64_t nextId = 1;
  uint64_t generation = 0;
};

Registry& Sources() {
  static Registry registry;
  return registry;
}

}  // namespace

Platform::Subscription TravelContentSource::Register(std::shared_ptr<TravelContentSource> source) {
  if (!source) return {};
  Registry& registry = Sources();
  const uint64_t id = registry.nextId++;
  registry.sources.push_back({id, std::move(source)});
  ++registry.generation;
  return Platform::Subscription([id] {
    Registry& sources = Sources();
    // Found by id, because handles may go in any order and shift the positions.
    std::erase_if(sources.sources, [id](const Registration& entry) { return entry.id == id; });
    ++sources.generation;
  });
}

TravelContentSource* TravelContentSource::Current() {
  const Registry& registry = Sources();
  return registry.sources.empty() ? nullptr : registry.sources.back().source.get();
}

uint64_t TravelContentSource::Generation() { return Sources().generation; }

}  // namespace Kelvox::Network
