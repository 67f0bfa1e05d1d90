#pragma once
// A travel-content source of named texts held in memory, with patching and the world pack's scenes set by the
// test and a change event it raises; counts the texts asked for, so a test can tell a cached catalog from a
// reread one. Header only, so the world tests can put one in front of the content loader too.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/Signal.h"
#include "protocol/TravelContentSource.h"

namespace Kelvox::Testing {

class TravelTestSource final : public Network::TravelContentSource {
 public:
  std::optional<std::string> Text(std::string_view name) override {
    ++reads;
    const auto found = texts.find(std::string(name));
    if (found == texts.end()) return std::nullopt;
    return found->second;
  }
  bool PatchingEnabled() override { return patching; }
  bool WorldPackHoldsScene(std::string_view name) override { return worldScenes.contains(std::string(name)); }
  Platform::Subscription ContentChanged(std::function<void()> subscriber) override {
    return changed.Connect(std::move(subscriber));
  }

  std::map<std::string, std::string> texts;
  bool patching = false;
  std::set<std::string> worldScenes;
  Platform::Signal<> changed;
  int reads = 0;
};

}  // namespace Kelvox::Testing
