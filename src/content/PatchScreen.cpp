/*
 * Builds the patch screen as a tree of elements and keeps pointers to the parts that change later.
 * The constructor creates every layer once, from the backdrop through the safe area to the card
 * with its texts, progress bar and buttons, and the setters then only rewrite text, width or
 * visibility. ApplySafeArea turns the device's safe rectangle into percentage insets on the layer
 * that holds the logo and the card. Without a runtime the tree is still built, but without font,
 * style sheet or images.
 */
#include "content/PatchScreen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "content/GameText.h"
#include "platform/app/Screen.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/StyleSheetAsset.h"
#include "platform/assets/Texture.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

using Platform::Button;
using Platform::Element;
using Platform::Label;
using Platform::Length;

constexpr std::string_view kShellClass = "patch-shell";
constexpr std::string_view kBackdropClass = "patch-backdrop";
constexpr std::string_view kSafeAreaClass = "patch-safe-area";
constexpr std::string_view kLogoClass = "patch-logo";
constexpr std::string_view kLogoFallbackClass = "patch-logo-fallback";
constexpr std::string_view kCardClass = "patch-card";
constexpr std::string_view kHeadingClass = "patch-heading";
constexpr std::string_view kTitleClass = "patch-title";
constexpr std::string_view kPercentageClass = "patch-percentage";
constexpr std::string_view kTrackClass = "patch-track";
constexpr std::string_view kFillClass = "patch-fill";
constexpr std::string_view kFillEdgeClass = "patch-fill-edge";
constexpr std::string_view kStatusClass = "patch-status";
constexpr std::string_view kActionsClass = "patch-actions";
constexpr std::string_view kSecondaryClass = "patch-secondary";
constexpr std::string_view kPrimaryClass = "patch-primary";

constexpr float kFullPercent = 100;

// Null when no runtime exists; callers must test the pointer before loading from it.
Platform::BuiltinResources* Resources() {
  return Platform::Runtime::Exists() ? &Platform::Runtime::Current().Get<Platform::BuiltinResources>() : nullptr;
}

// The style sheets place the layers; the geometry the headless layout needs is set here as well, so that the
// screen covers its parent and the safe-area insets take effect without them.
void CoverParent(Element& element) {
  // Absolute position with all four edges at zero stretches the element over its parent. On the
  // safe-area layer, ApplySafeArea later overwrites these same four edges.
  Platform::Style& style = element.InlineStyle();
  style.position = Platform::Position::Absolute;
  style.left = style.top = style.right = style.bottom = Length::Percent(0);
}

void SetShown(Element& element, bool shown) {
  // Display None takes the element out of the layout, so a hidden button leaves no gap in its row.
  element.InlineStyle().display = shown ? Platform::Display::Flex : Platform::Display::None;
}

}  // namespace

PatchScreen::PatchScreen(std::function<void()> continueInBackground)
    : Element(std::string(ScreenName)), continueInBackground_(std::move(continueInBackground)) {
  AddClass(kShellClass);
  CoverParent(*this);
  Platform::BuiltinResources* resources = Resources();
  if (resources != nullptr) {
    SetFont(resources->RuntimeFont());
    if (auto sheet = resources->Load<Platform::StyleSheetAsset>(StyleSheet)) AddStyleSheet(std::move(sheet));
  }

  Element& backdrop = Add(*this, kBackdropClass);
  // The backdrop covers the whole screen, so it is kept out of picking and does not become a
  // pointer target.
  backdrop.SetPicking(Platform::PickingMode::Ignore);
  CoverParent(backdrop);
  if (resources != nullptr) {
    auto image = resources->Load<Platform::Texture2D>(BackdropTexture);
    // A missing texture just leaves the backdrop without an image.
    if (image) backdrop.InlineStyle().backgroundImage = std::move(image);
  }

  safeArea_ = &Add(*this, kSafeAreaClass);
  CoverParent(*safeArea_);
  BuildLogo(*safeArea_);

  Element& card = Add(*safeArea_, kCardClass);
  Element& heading = Add(card, kHeadingClass);
  title_ = &Add<Label>(heading, kTitleClass);
  percentage_ = &Add<Label>(heading, kPercentageClass);
  Element& track = Add(card, kTrackClass);
  fill_ = &Add(track, kFillClass);
  // Nested in the fill rather than the track, so its parent's width follows the progress.
  Add(*fill_, kFillEdgeClass);
  message_ = &Add<Label>(card, kStatusClass);
  // Status lines carry server and error text, which must never be read as markup.
  message_->SetRichText(false);

  Element& actions = Add(card, kActionsClass);
  background_ = &Add<Button>(actions, kSecondaryClass, GameText::T(BackgroundCaption));
  primary_ = &Add<Button>(actions, kPrimaryClass);
  // Both buttons start hidden and appear only through ShowBackground and ShowPrimary.
  SetShown(*background_, false);
  SetShown(*primary_, false);
  // The handler captures this, so its subscription is kept in a member and goes away with the
  // screen. With an empty callback a click does nothing.
  backgroundClick_ = background_->OnClick([this] {
    if (continueInBackground_) continueInBackground_();
  });
}

PatchScreen::~PatchScreen() = default;

void PatchScreen::BuildLogo(Element& safeArea) {
  Element& logo = Add(safeArea, kLogoClass);
  logo.SetPicking(Platform::PickingMode::Ignore);
  // A missing runtime and a missing texture end the same way: the logo element gets a text label
  // instead of a background image.
  Platform::BuiltinResources* resources = Resources();
  auto image = resources != nullptr ? resources->Load<Platform::Texture2D>(LogoTexture) : nullptr;
  if (image) {
    logo.InlineStyle().backgroundImage = image;
    return;
  }
  Add<Label>(logo, kLogoFallbackClass, std::string(LogoFallback));
}

void PatchScreen::Show() { SetShown(*this, true); }

void PatchScreen::Hide() { SetShown(*this, false); }

void PatchScreen::SetTitle(std::string text) { title_->SetText(std::move(text)); }

void PatchScreen::SetStatus(std::string text) { message_->SetText(std::move(text)); }

void PatchScreen::ShowBackground(bool visible) { SetShown(*background_, visible); }

void PatchScreen::ShowPrimary(bool visible) { SetShown(*primary_, visible); }

// Takes a fraction from 0 to 1 and shows whole percents, rounded down so that 100% appears only at
// the end: 0.456 shows 45%, 0.999 shows 99%, and 1.7 is capped at 100%. Negative values read as
// indeterminate.
void PatchScreen::SetProgress(float value) {
  // A non-finite value has no percent (and would be undefined as an integer), so it reads as indeterminate.
  int32_t percent = IndeterminatePercent;
  if (std::isfinite(value) && value >= 0) {
    percent = static_cast<int32_t>(std::floor(std::min(value, 1.0f) * kFullPercent));
  }
  // Nearby values such as 0.451 and 0.458 both give 45, so frequent calls touch the layout and
  // text only when the shown number changes.
  if (percent == displayedPercent_) return;
  displayedPercent_ = percent;
  // A negative percent cannot be a width, so the bar is drawn empty while the label shows the
  // indeterminate text.
  fill_->InlineStyle().width = Length::Percent(static_cast<float>(std::max(percent, 0)));
  percentage_->SetText(percent < 0 ? std::string(IndeterminateText) : GameText::Culture().Number(percent) + "%");
}

void PatchScreen::ApplySafeArea() {
  if (!Platform::Runtime::Exists()) return;
  const auto& screen = Platform::Runtime::Current().Get<Platform::Screen>();
  ApplySafeArea(screen.SafeArea(), {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())});
}

// Percentages spare a conversion from screen pixels to layout units, provided this element covers
// the whole screen. For a 2000 by 1000 screen with a safe area from x 100 to 1900 and y 50 to
// 1000, left, right and bottom become 5% and top 0%.
void PatchScreen::ApplySafeArea(Platform::Rect safeArea, Platform::Vec2 screenPixels) {
  const float width = screenPixels.x;
  const float height = screenPixels.y;
  // Before the first layout a screen can have no size yet; the insets wait for one.
  if (!(width > 0) || !(height > 0)) return;
  Platform::Style& style = safeArea_->InlineStyle();
  style.left = Length::Percent(safeArea.XMin() * kFullPercent / width);
  style.right = Length::Percent((width - safeArea.XMax()) * kFullPercent / width);
  // The rectangle's y runs upwards from the bottom edge, so the top inset comes from YMax and the
  // bottom one from YMin; swapping them would put a notch's inset on the wrong side.
  style.top = Length::Percent((height - safeArea.YMax()) * kFullPercent / height);
  style.bottom = Length::Percent(safeArea.YMin() * kFullPercent / height);
}

}  // namespace Kelvox::Network
