#pragma once
// The experience bar under the player's health: on touch an animated gauge with the amounts, on the desktop
// four quarter clips that fill one after the other with the percent beside them; the row's tooltip holds both.
// Fed the own player's experience events and ticked once a frame by the online panel; main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "online/shell/MobileGauge.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Element.h"
#include "platform/ui/Label.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Network {

class OnlineExperience {
 public:
  static constexpr std::string_view HealthName = "player-health";
  static constexpr std::string_view PortraitClass = "touch-portrait";
  static constexpr std::string_view RowName = "player-exp-row";
  static constexpr std::string_view GaugeName = "player-exp-gauge";
  static constexpr std::string_view NumberName = "player-exp-number";
  static constexpr std::string_view MobileFillName = "touch-exp-fill";
  static constexpr std::string_view TrailName = "touch-exp-trail";
  static constexpr std::string_view ClipPrefix = "player-exp-quarter-";
  static constexpr std::string_view GaugeTexture = "KelvoxChat/exp_gauge";
  static constexpr std::string_view PointTexture = "KelvoxChat/exp_gauge_point";
  static constexpr size_t ClipCount = 4;
  static constexpr float ClipHeight = 19;

  // Builds the row into the document's "player-health" (nothing without one, which is reported once). Needs a
  // running runtime.
  OnlineExperience(Platform::Element& document, bool mobile);
  // Disposes.
  ~OnlineExperience();
  OnlineExperience(const OnlineExperience&) = delete;
  OnlineExperience& operator=(const OnlineExperience&) = delete;

  // Only events of actor id 0 or `ownVid` count.
  void Receive(const WorldEvent& event, uint32_t ownVid);
  void Tick();
  // Removes the row; safe to call twice.
  void Dispose();

  int64_t Current() const { return current_; }
  int64_t Maximum() const { return maximum_; }
  const MobileGauge* Gauge() const { return mobileGauge_.get(); }
  Platform::Element* Row() const { return row_.Get(); }
  Platform::Element* MobileFill() const { return mobileFill_.Get(); }

 private:
  void BuildDesktopGauge(Platform::Element& gauge);
  void Refresh();

  Platform::Ref<Platform::Element> row_{};
  Platform::Ref<Platform::Element> mobileFill_{};
  std::array<Platform::Ref<Platform::Element>, ClipCount> clips_{};
  Platform::Ref<Platform::Label> number_{};
  std::unique_ptr<MobileGauge> mobileGauge_{};
  int64_t current_ = 0;
  int64_t maximum_ = 0;
};

}  // namespace Kelvox::Network
