#include "world/OnlineShellPort.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Kelvox::World {

namespace {

struct Registration {
  uint64_t id = 0;
  OnlineShellPort::Factory factory;
};

// Registrations in order; the latest live one is the factory. Main thread only, like the scenes that ask.
struct Registry {
  std::vector<Registration> entries;
  uint64_t nextId = 1;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

Platform::Subscription OnlineShellPort::RegisterFactory(Factory factory) {
  if (!factory) return {};
  Registry& registry = TheRegistry();
  const uint64_t id = registry.nextId++;
  registry.entries.push_back({id, std::move(factory)});
  return Platform::Subscription([id] {
    auto& entries = TheRegistry().entries;
    std::erase_if(entries, [id](const Registration& entry) { return entry.id == id; });
  });
}

OnlineShellPort* OnlineShellPort::Create(Platform::SceneObject& host) {
  auto& entries = TheRegistry().entries;
  if (entries.empty()) return nullptr;
  // A copy: the factory may register or drop factories while it runs.
  const Factory factory = entries.back().factory;
  return factory(host);
}

}  // namespace Kelvox::World
