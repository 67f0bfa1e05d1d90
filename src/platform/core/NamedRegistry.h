#pragma once
// A small thread-safe table of values by name, for the process-wide registries that types fill at start-up
// (asset loaders, component readers). Setting a name again replaces its value.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvox::Platform {

template <class V>
class NamedRegistry {
 public:
  void Set(std::string name, V value) {
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
      if (entry.first == name) {
        entry.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(std::move(name), std::move(value));
  }
  // A copy of the value, or a default one when the name is absent.
  V Find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry.first == name) return entry.second;
    }
    return V{};
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, V>> entries_;
};

}  // namespace Kelvox::Platform
