// Per-frame layout: the safe container follows the screen's safe area (written only when the area or the panel
// size changed), the frame-rate read-out, and the level badges with their rank textures.
#include "world/MobileControls.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "content/PatchContent.h"
#include "platform/app/Screen.h"
#include "platform/assets/Texture.h"
#include "platform/core/RoundHalfEven.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Style.h"

namespace Kelvox::World {

namespace {

using Platform::Length;
using Platform::Vec2;

// A change of the panel size below this (squared) is rounding, not a resize.
constexpr float PanelSizeTolerance = 1e-10f;
constexpr double FrameRateWindowSeconds = 1;

// The lowest level of each rank texture, highest first.
constexpr int32_t RankLevels[] = {90, 55, 30};
constexpr int32_t FirstRank = 1;

int32_t RankOf(int32_t level) {
  for (int32_t rank : RankLevels) {
    if (level >= rank) return rank;
  }
  return FirstRank;
}

}  // namespace

void MobileControls::Layout() {
  if (!Attached()) return;
  ApplySafeArea(Platform::Runtime::Current().Get<Platform::Screen>().SafeArea());
  if (inWorld_) SampleFrameRate();
}

void MobileControls::ApplySafeArea(Platform::Rect area) {
  const Vec2 size = root_->Layout().Size();
  if (area == lastArea_ && (size - lastPanelSize_).SqrMagnitude() < PanelSizeTolerance) return;
  lastArea_ = area;
  lastPanelSize_ = size;
  Platform::Element* safe = safe_.Get();
  if (safe == nullptr) return;
  const auto& screen = Platform::Runtime::Current().Get<Platform::Screen>();
  const Vec2 topLeft = PanelPoint({area.x, area.y + area.height});
  const Vec2 bottomRight = PanelPoint({area.x + area.width, area.y});
  const Vec2 corner = PanelPoint({static_cast<float>(screen.Width()), 0});
  Platform::Style& style = safe->InlineStyle();
  style.left = Length::Px(topLeft.x);
  style.top = Length::Px(topLeft.y);
  style.right = Length::Px(std::max(0.0f, corner.x - bottomRight.x));
  style.bottom = Length::Px(std::max(0.0f, corner.y - bottomRight.y));
}

void MobileControls::SampleFrameRate() {
  const double now = Platform::Runtime::Current().Get<Platform::FrameTime>().Realtime();
  if (frameSampleStart_ == 0) {
    frameSampleStart_ = now;
    return;
  }
  if (Platform::RenderSettings::WillCurrentFrameRender()) ++sampledFrames_;
  const double elapsed = now - frameSampleStart_;
  if (elapsed < FrameRateWindowSeconds) return;
  const auto rate = static_cast<float>(static_cast<double>(sampledFrames_) / elapsed);
  const auto rounded = static_cast<int32_t>(Platform::RoundHalfEven(rate));
  if (rounded != displayedFrameRate_) {
    displayedFrameRate_ = rounded;
    if (Platform::Label* label = frameRate_.Get()) label->SetText(fmt::format("{} FPS", rounded));
  }
  frameSampleStart_ = now;
  sampledFrames_ = 0;
}

void MobileControls::ResetFrameRate() {
  frameSampleStart_ = 0;
  sampledFrames_ = 0;
  displayedFrameRate_ = -1;
  if (Platform::Label* label = frameRate_.Get()) label->SetText(std::string(NoFrameRate));
}

void MobileControls::SetLevelBadge(Platform::Label* badge, int32_t level) {
  if (badge == nullptr) return;
  std::string text = level > 0 ? fmt::format("{}", level) : std::string();
  if (badge->Text() == text) return;
  badge->SetText(std::move(text));
  // A missing texture clears the image rather than leaving another rank's.
  badge->InlineStyle().backgroundImage = Platform::AssetRef<Platform::Texture>(
      Network::PatchContent::Load<Platform::Texture>(fmt::format(fmt::runtime(RankTexturePattern), RankOf(level))));
}

}  // namespace Kelvox::World
