/*
 * Makes and updates the count badges of touch buttons. Create adds a styled label that starts
 * hidden, and Set writes the count and decides whether it shows. No state is kept here, so the
 * caller holds on to the label it was given.
 */
#include "world/QuickBadge.h"

#include <fmt/format.h>

#include <utility>

#include "platform/core/Color.h"
#include "platform/ui/Style.h"

namespace Kelvox::World {

namespace {

using Platform::Color;
using Platform::Length;

constexpr Color GreenBackground{0.13f, 0.36f, 0.23f, 1};
constexpr Color RedBackground{0.46f, 0.14f, 0.10f, 1};
constexpr Color TextColor{1, 0.96f, 0.86f, 1};
constexpr float MinWidth = 20;
constexpr float Height = 20;
constexpr float SidePadding = 4;
// Half of the height, so the ends are fully rounded: a circle at the minimum width, a pill when
// the text is wider.
constexpr float CornerRadius = 10;
constexpr float FontSize = 12;

}  // namespace

Platform::Label* QuickBadge::Create(Platform::Element* parent, std::string name, bool green) {
  if (parent == nullptr) return nullptr;
  auto& badge = parent->Add<Platform::Label>();
  badge.SetName(std::move(name));
  // The badge lies over its button, so it must not catch presses meant for that button.
  badge.SetPicking(Platform::PickingMode::Ignore);
  Platform::Style& style = badge.InlineStyle();
  style.position = Platform::Position::Absolute;
  style.top = Length::Px(0);
  style.right = Length::Px(0);
  style.minWidth = Length::Px(MinWidth);
  style.height = Length::Px(Height);
  style.margin.SetAll(Length::Px(0));
  style.padding.left = style.padding.right = Length::Px(SidePadding);
  style.borderRadius.SetAll(CornerRadius);
  style.backgroundColor = green ? GreenBackground : RedBackground;
  style.color = TextColor;
  style.fontSize = FontSize;
  style.fontStyle = Platform::FontStyle::Bold;
  style.textAlign = Platform::TextPlacement::Centre;
  style.display = Platform::Display::None;
  return &badge;
}

void QuickBadge::Set(Platform::Label* badge, int32_t count) {
  if (badge == nullptr) return;
  // 99 is written as it is and 100 becomes "99+"; a count of 0 or below is written too, but the
  // next step hides it.
  badge->SetText(count <= MaxShown ? fmt::format("{}", count) : std::string(Overflow));
  badge->InlineStyle().display = count > 0 ? Platform::Display::Flex : Platform::Display::None;
}

}  // namespace Kelvox::World
