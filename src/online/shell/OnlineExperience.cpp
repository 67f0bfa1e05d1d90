/*
 * Shows experience as a gauge, a number and a tooltip in one row placed inside the health element.
 * The constructor builds either a mobile fill driven by MobileGauge or a desktop gauge of clipped
 * images. Receive stores the current and the needed amount, and Refresh redraws everything from
 * those two. Tick only advances the mobile gauge.
 */
#include "online/shell/OnlineExperience.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "content/GameText.h"
#include "content/PatchContent.h"
#include "online/shell/DocumentElements.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"

namespace Kelvox::Network {

namespace {

using Platform::Element;
using Platform::Length;

constexpr std::string_view PanelName = "experience panel";
constexpr std::string_view NumbersText = "{0} / {1}";
constexpr std::string_view TooltipText = "Experiență: {0:F2}%\n{1:N0} / {2:N0}";
constexpr float GaugeWidth = 105;
constexpr float GaugeHeight = 37;
constexpr float ClipLeft = 5;
constexpr float ClipSpacing = 25;
constexpr float ClipBottom = 9;
constexpr float NumberMargin = 4;
constexpr float NumberFontSize = 12;

// Null, and reported once, when the content lacks it: the gauge is then drawn without that art.
Platform::AssetRef<Platform::Texture> LoadTexture(std::string_view name) {
  auto texture = PatchContent::Load<Platform::Texture>(name);
  if (!texture) Platform::Log::Warning(fmt::format("The {} found no texture \"{}\"; it is left out", PanelName, name));
  return texture;
}

// The child of `parent` carrying the style class, as an insertion index.
std::optional<size_t> ChildWithClass(const Element& parent, std::string_view styleClass) {
  const auto children = parent.Children();
  const auto found = std::find_if(children.begin(), children.end(),
                                  [&](const Element* child) { return child->HasClass(styleClass); });
  if (found == children.end()) return std::nullopt;
  return static_cast<size_t>(found - children.begin());
}

}  // namespace

OnlineExperience::OnlineExperience(Element& document, bool mobile) {
  Element* health = DocumentElements::Required(document, HealthName, PanelName);
  // Without the health element no row is built; Receive then still stores amounts, but Refresh
  // returns at once.
  if (health == nullptr) return;

  auto row = std::make_unique<Element>(std::string(RowName));
  // The row itself takes the pointer because the tooltip is set on it; the gauge and the number
  // are left out of picking.
  row->SetPicking(Platform::PickingMode::Position);
  row->InlineStyle().flexDirection = Platform::FlexDirection::Row;
  row->InlineStyle().alignItems = Platform::Align::Center;
  Element& gauge = row->Add<Element>(std::string(GaugeName));
  gauge.SetPicking(Platform::PickingMode::Ignore);
  auto& number = row->Add<Platform::Label>();
  number.SetName(std::string(NumberName));
  number.SetPicking(Platform::PickingMode::Ignore);
  number_ = &number;

  if (mobile) {
    Element& fill = gauge.Add<Element>(std::string(MobileFillName));
    mobileFill_ = &fill;
    mobileGauge_ = std::make_unique<MobileGauge>(fill, std::string(TrailName));
  } else {
    BuildDesktopGauge(gauge);
    number.InlineStyle().margin.left = Length::Px(NumberMargin);
    number.InlineStyle().fontSize = NumberFontSize;
  }

  // On mobile the row is inserted at the portrait's own index. Desktop, or a health element
  // without a portrait, passes no index.
  const auto index = mobile ? ChildWithClass(*health, PortraitClass) : std::nullopt;
  row_ = &health->Insert(std::move(row), index);
  // Has to follow the assignment of row_, since Refresh draws nothing without it.
  Refresh();
}

// Each clip is a window, fixed at the bottom, over a full-size image. Refresh changes only the
// clip's height, so the art is uncovered from the bottom up instead of being stretched.
void OnlineExperience::BuildDesktopGauge(Element& gauge) {
  auto& style = gauge.InlineStyle();
  style.width = Length::Px(GaugeWidth);
  style.height = Length::Px(GaugeHeight);
  if (auto background = LoadTexture(GaugeTexture)) style.backgroundImage = std::move(background);
  // Loaded once before the loop, so the clips share one texture and a missing one is reported a
  // single time.
  const auto point = LoadTexture(PointTexture);
  for (size_t i = 0; i < ClipCount; ++i) {
    Element& clip = gauge.Add<Element>(fmt::format("{}{}", ClipPrefix, i));
    auto& clipStyle = clip.InlineStyle();
    clipStyle.position = Platform::Position::Absolute;
    // Places the clips at 5, 30, 55 and so on, in pixels from the gauge's left edge.
    clipStyle.left = Length::Px(ClipLeft + ClipSpacing * static_cast<float>(i));
    clipStyle.bottom = Length::Px(ClipBottom);
    clipStyle.width = Length::Px(ClipHeight);
    clipStyle.overflow = Platform::Overflow::Hidden;
    auto& image = clip.Add<Platform::Image>();
    auto& imageStyle = image.InlineStyle();
    imageStyle.position = Platform::Position::Absolute;
    imageStyle.bottom = Length::Px(0);
    imageStyle.width = Length::Px(ClipHeight);
    imageStyle.height = Length::Px(ClipHeight);
    image.SetSource(point);
    clips_[i] = &clip;
  }
}

OnlineExperience::~OnlineExperience() { Dispose(); }

void OnlineExperience::Dispose() {
  // The mobile gauge was built on the fill element inside the row, so it goes before the row does.
  mobileGauge_.reset();
  Element* row = row_.Get();
  row_.Reset();
  // A second call finds a null row, and a row that has already lost its parent is not removed
  // again.
  if (row != nullptr && row->Parent() != nullptr) row->RemoveFromHierarchy();
}

void OnlineExperience::Receive(const WorldEvent& event, uint32_t ownVid) {
  if (event.Vid != 0 && event.Vid != ownVid) return;
  if (event.Kind == WorldKind::Experience) {
    current_ = event.Amount;
  } else if (event.Kind == WorldKind::NextExperience) {
    maximum_ = event.Amount;
  } else {
    // Other kinds change neither amount, so they skip the redraw.
    return;
  }
  Refresh();
}

void OnlineExperience::Tick() {
  if (mobileGauge_) mobileGauge_->Tick();
}

void OnlineExperience::Refresh() {
  Element* row = row_.Get();
  if (row == nullptr) return;
  const float ratio = MobileGauge::Ratio(current_, maximum_);
  const float percent = ratio * 100;
  std::string number;
  if (mobileGauge_) {
    mobileGauge_->Set(current_, maximum_, false);
    if (maximum_ > 0) number = GameText::F(NumbersText, current_, maximum_);
  } else {
    for (size_t i = 0; i < ClipCount; ++i) {
      // Spreads the ratio over the clips from left to right. When ratio times ClipCount is 2.5,
      // clips 0 and 1 get a share of 1, clip 2 gets 0.5 and later ones are clamped to 0.
      const float share = std::clamp(ratio * ClipCount - static_cast<float>(i), 0.0f, 1.0f);
      if (Element* clip = clips_[i].Get()) clip->InlineStyle().height = Length::Px(share * ClipHeight);
    }
    // Desktop shows the percentage, mobile the two amounts. With a maximum of 0 or less the text
    // stays empty, which clears the label.
    if (maximum_ > 0) number = GameText::Culture().Number(percent, "F2") + "%";
  }
  if (Platform::Label* label = number_.Get()) label->SetText(std::move(number));
  row->SetTooltip(GameText::F(TooltipText, percent, current_, maximum_));
}

}  // namespace Kelvox::Network
