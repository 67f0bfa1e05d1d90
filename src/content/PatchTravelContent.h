#pragma once
// World travel's view of the content loader: catalog texts through PatchContent::Load, patching, the world
// pack's scenes and its change event. Registered once per process, before main, by the content loader's own
// translation unit, so every program that has the content loader has travel reading it.

#include "protocol/TravelContentSource.h"

namespace Kelvox::Network {

class PatchTravelContent final : public TravelContentSource {
 public:
  // Registers the one instance for the life of the process; later calls do nothing.
  static void Register();

  std::optional<std::string> Text(std::string_view name) override;
  bool PatchingEnabled() override;
  bool WorldPackHoldsScene(std::string_view name) override;
  [[nodiscard]] Platform::Subscription ContentChanged(std::function<void()> subscriber) override;
};

}  // namespace Kelvox::Network
