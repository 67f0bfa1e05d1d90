#pragma once
// A JSON text asset of the content read once into a value and kept until the content changes, shared by every
// user of the same asset. A missing or malformed asset reads as an empty object (with one warning for a
// malformed one) and stays so until the next change. Main thread only.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/Subscription.h"

namespace Kelvox::Network {

class EffectCatalog {
 public:
  // Subscribes to content changes at once, so that the loader's signal outlives a catalog kept in a static.
  explicit EffectCatalog(std::string_view name);

  // The parsed asset, loading it on first use after construction or a content change.
  const nlohmann::json& Get();
  // True once the asset was found and parsed since the last change.
  bool Present();
  // Counts the loads, so that users caching what they derived from the value know when to derive it again.
  int Generation() {
    Get();
    return generation_;
  }
  // Forgets the value, as a content change does.
  void Reset() { loaded_ = false; }

 private:
  void Load();

  std::string name_;
  nlohmann::json value_ = nlohmann::json::object();
  bool loaded_ = false;
  bool present_ = false;
  int generation_ = 0;
  Platform::Subscription changed_{};
};

}  // namespace Kelvox::Network
