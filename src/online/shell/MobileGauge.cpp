/*
 * Animates a bar by keeping three ratios in 0..1: the target, the displayed fill and the trailing
 * level behind it. Set changes the target and starts the hold after a loss, Tick moves the other
 * two towards it frame by frame, and Draw writes both as percentage widths. The constructor puts
 * the fill inside a well and Dispose reverses that, with the element references telling later
 * calls what still exists.
 */
#include "online/shell/MobileGauge.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

using Platform::Element;

std::optional<size_t> IndexInParent(const Element& element) {
  const Element* parent = element.Parent();
  if (parent == nullptr) return std::nullopt;
  const auto siblings = parent->PhysicalChildren();
  const auto at = std::find(siblings.begin(), siblings.end(), &element);
  return static_cast<size_t>(at - siblings.begin());
}

// The share of the remaining distance an exponential approach with time constant `tau` covers in `dt`.
float Step(double dt, double tau) { return static_cast<float>(std::clamp(1 - std::exp(-dt / tau), 0.0, 1.0)); }

// Moves `from` towards `to` by `share` of the distance, landing on `to` once within the snap distance.
float Approach(float from, float to, float share) {
  // With from 1, to 0.5 and a share of 0.632 (dt equal to tau), the result is 0.684. The approach
  // alone would only creep nearer, so the snap is what makes Tick's exact comparisons come true
  // and lets the gauge settle.
  const float moved = from + (to - from) * share;
  return std::abs(to - moved) <= MobileGauge::Snap ? to : moved;
}

std::unique_ptr<Element> MakePart(std::string name, std::string_view styleClass) {
  auto part = std::make_unique<Element>(std::move(name));
  part->AddClass(styleClass);
  part->SetPicking(Platform::PickingMode::Ignore);
  return part;
}

}  // namespace

MobileGauge::MobileGauge(Element& fill, std::string name)
    : fill_(&fill), time_(&Platform::Runtime::Current().Get<Platform::FrameTime>()) {
  const auto index = IndexInParent(fill);
  if (!index) return;
  Element& parent = *fill.Parent();
  // The well takes the fill's index while the fill is still a sibling, so the bar keeps its place
  // in the parent. The trail goes in before the fill is adopted, which puts it behind.
  Element& well = parent.Insert(MakePart({}, WellClass), *index);
  Element& trail = well.Insert(MakePart(std::move(name), TrailClass));
  well.Adopt(fill);
  fill.AddClass(FillClass);
  well_ = &well;
  trail_ = &trail;
}

MobileGauge::~MobileGauge() { Dispose(); }

void MobileGauge::Dispose() {
  // Read before the references are reset; a second call then finds no well and returns.
  Element* well = well_.Get();
  well_.Reset();
  trail_.Reset();
  if (well == nullptr) return;
  Element* fill = fill_.Get();
  const auto index = IndexInParent(*well);
  // The fill must leave before the well is removed, or it would go with it. A fill that has since
  // been moved elsewhere is left there.
  if (fill != nullptr && index && fill->Parent() == well) well->Parent()->Adopt(*fill, *index);
  if (well->Parent() != nullptr) well->RemoveFromHierarchy();
}

float MobileGauge::Ratio(int64_t value, int64_t max) {
  if (max <= 0) return 0;
  // 50 of 200 gives 0.25, 300 of 200 gives 1 and -5 of 200 gives 0. Dividing as double keeps large
  // values from being rounded to float first.
  return std::clamp(static_cast<float>(static_cast<double>(value) / static_cast<double>(max)), 0.0f, 1.0f);
}

void MobileGauge::Set(int64_t value, int64_t max, bool immediate) {
  const float ratio = Ratio(value, max);
  if (immediate || max != maximum_) {
    maximum_ = max;
    displayed_ = trailing_ = target_ = ratio;
    holdUntil_ = 0;
  } else {
    // Compared with the target, not the displayed level, so a new loss counts even while the fill
    // is still moving. Going from 80 to 50 of 100 leaves the trail at 0.8 and holds it for
    // HoldSeconds; a further loss restarts the hold.
    if (ratio < target_) {
      trailing_ = std::max(displayed_, trailing_);
      holdUntil_ = time_->UnscaledTime() + HoldSeconds;
    }
    target_ = ratio;
  }
  Draw();
}

void MobileGauge::Tick() {
  if (displayed_ == target_ && trailing_ == target_) return;
  const double dt = time_->UnscaledDeltaTime();
  displayed_ = Approach(displayed_, target_, Step(dt, FillSeconds));
  // A gain that reaches the trail leaves no loss to show, so the trail joins the fill and ignores
  // the hold.
  if (target_ >= trailing_) {
    trailing_ = displayed_;
  } else if (time_->UnscaledTime() >= holdUntil_) {
    trailing_ = Approach(trailing_, target_, Step(dt, TrailSeconds));
  }
  trailing_ = std::max(trailing_, displayed_);
  Draw();
}

void MobileGauge::Draw() {
  if (Element* fill = fill_.Get()) fill->InlineStyle().width = Platform::Length::Percent(displayed_ * 100);
  if (Element* trail = trail_.Get()) trail->InlineStyle().width = Platform::Length::Percent(trailing_ * 100);
}

}  // namespace Kelvox::Network
