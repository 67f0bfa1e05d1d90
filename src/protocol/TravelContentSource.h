#pragma once
// What world travel needs of the content it cannot name from here: catalog texts by name, whether patching is
// on, whether the mounted world pack holds a scene, and word of a content change. The content library registers
// the real one at start-up; with none registered the map catalog is empty and travel only knows the build's
// scenes. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Subscription.h"

namespace Kelvox::Network {

class TravelContentSource {
 public:
  virtual ~TravelContentSource() = default;

  // The text asset the content holds under `name`, or none.
  virtual std::optional<std::string> Text(std::string_view name) = 0;
  virtual bool PatchingEnabled() = 0;
  // Whether the mounted world pack holds a scene of that name.
  virtual bool WorldPackHoldsScene(std::string_view name) = 0;
  // `subscriber` runs after every change of the content, until the handle goes.
  [[nodiscard]] virtual Platform::Subscription ContentChanged(std::function<void()> subscriber) = 0;

  // Makes `source` the one travel reads until the handle is reset or destroyed; a later registration stands in
  // front of an earlier one while it lives.
  [[nodiscard]] static Platform::Subscription Register(std::shared_ptr<TravelContentSource> source);
  // The registered source in front, or null.
  static TravelContentSource* Current();
  // Changes whenever the source in front may have changed, so a cache built from one can tell.
  static uint64_t Generation();

 protected:
  TravelContentSource() = default;
  TravelContentSource(const TravelContentSource&) = default;
  TravelContentSource& operator=(const TravelContentSource&) = default;
};

}  // namespace Kelvox::Network
