/*
 * Builds the language chooser as a tree of elements and keeps its state in the overlay's side
 * data, where the click handlers find it. A click on a language runs Choose, which moves the
 * highlight and rewrites the title and the confirm text; a click on the confirm button runs
 * Confirm, which passes the chosen code to GameText, takes the overlay down and then calls the
 * finished action. The title and the confirm button must exist before the first Choose, because it
 * writes to both.
 */
#include "content/FirstLanguageScreen.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>

#include "content/GameText.h"
#include "platform/core/Color.h"
#include "platform/core/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace Kelvox::Network {

namespace {

using Platform::Button;
using Platform::Color;
using Platform::Element;
using Platform::Label;
using Platform::Length;

// The code goes to GameText::Select and into the button's name; the other texts are shown as they
// stand. Click handlers keep references to these entries, so the table must outlive the screen,
// which its static storage ensures.
struct Choice {
  std::string_view code = "";
  std::string_view label = "";
  std::string_view headline = "";
  std::string_view action = "";
};

// Each language speaks for itself here, so none of these texts goes through GameText.
constexpr std::array<Choice, 3> kChoices{{
    {"en", "English", "Choose your language", "Continue"},
    {"es", "Español", "Elige tu idioma", "Continuar"},
    {"ro", "Română", "Alege limba jocului", "Continuă"},
}};
// An index into kChoices, so it must stay below the table's size. With 0, confirming without
// touching a language button selects "en".
constexpr size_t kInitialChoice = 0;
constexpr std::string_view kBrand = "TAMSKO";

constexpr Color kOverlayBackground{0.035f, 0.027f, 0.018f, 1};
constexpr Color kCardBackground{0.1f, 0.077f, 0.048f, 1};
constexpr Color kCardBorder{0.58f, 0.43f, 0.23f, 1};
constexpr Color kCaptionText{1, 0.93f, 0.78f, 1};
constexpr Color kBrandText{0.81f, 0.66f, 0.4f, 1};
constexpr Color kButtonText{1, 0.93f, 0.78f, 1};
constexpr Color kButtonBackground{0.17f, 0.13f, 0.08f, 1};
constexpr Color kButtonBorder{0.5f, 0.36f, 0.18f, 1};
constexpr Color kChosenBackground{0.4f, 0.3f, 0.15f, 1};
constexpr Color kContinueBackground{0.34f, 0.19f, 0.08f, 1};

// The smaller width wins: an overlay 600 px wide gives a card of 516 px, while at 1000 px the
// share of 860 px is capped at 660.
constexpr float kCardWidthPercent = 86;
constexpr float kCardMaxWidth = 660;
constexpr float kCardPaddingSides = 28;
constexpr float kCardPaddingEnds = 24;
constexpr float kCardBorderWidth = 2;
constexpr float kCardRadius = 8;
constexpr float kBrandSize = 18;
constexpr float kTitleSize = 30;
constexpr float kTitleMarginTop = 6;
constexpr float kTitleMarginBottom = 22;
constexpr float kButtonHeight = 60;
constexpr float kButtonFontSize = 21;
constexpr float kContinueMarginTop = 20;

// The element pointers own nothing: they point into the tree of the overlay that holds this state,
// and Show fills them in before it returns.
struct ScreenState {
  std::string chosen{};
  Button* chosenButton = nullptr;
  Label* title = nullptr;
  Button* confirm = nullptr;
  std::function<void()> finished{};
  bool confirmed = false;
  Platform::Subscriptions hooks{};
};

void CaptionStyle(Label& label, float size) {
  Platform::Style& style = label.InlineStyle();
  style.fontSize = size;
  style.color = kCaptionText;
  style.textAlign = Platform::TextPlacement::Centre;
  style.fontStyle = Platform::FontStyle::Bold;
}

void ButtonStyle(Button& button) {
  Platform::Style& style = button.InlineStyle();
  style.height = Length::Px(kButtonHeight);
  style.fontSize = kButtonFontSize;
  style.color = kButtonText;
  style.backgroundColor = kButtonBackground;
  style.borderColor.SetAll(kButtonBorder);
}

// Absolute placement with all four edges at 0 stretches the overlay over the whole root, whatever
// else the root lays out.
Element& AddOverlay(Element& root) {
  Element& overlay = root.Add<Element>(std::string(FirstLanguageScreen::OverlayName));
  Platform::Style& style = overlay.InlineStyle();
  style.position = Platform::Position::Absolute;
  style.left = style.top = style.right = style.bottom = Length::Px(0);
  style.backgroundColor = kOverlayBackground;
  style.justifyContent = Platform::Justify::Center;
  style.alignItems = Platform::Align::Center;
  return overlay;
}

Element& AddCard(Element& overlay) {
  Element& card = overlay.Add<Element>();
  Platform::Style& style = card.InlineStyle();
  style.width = Length::Percent(kCardWidthPercent);
  style.maxWidth = Length::Px(kCardMaxWidth);
  style.padding.left = style.padding.right = Length::Px(kCardPaddingSides);
  style.padding.top = style.padding.bottom = Length::Px(kCardPaddingEnds);
  style.backgroundColor = kCardBackground;
  style.borderWidth.SetAll(kCardBorderWidth);
  style.borderColor.SetAll(kCardBorder);
  style.borderRadius.SetAll(kCardRadius);
  return card;
}

// The old highlight is cleared before the new one is set, so clicking the button already chosen
// leaves it highlighted.
void Choose(ScreenState& state, Button& button, const Choice& choice) {
  if (state.chosenButton != nullptr) state.chosenButton->InlineStyle().backgroundColor = kButtonBackground;
  button.InlineStyle().backgroundColor = kChosenBackground;
  state.chosenButton = &button;
  state.chosen = std::string(choice.code);
  state.title->SetText(std::string(choice.headline));
  state.confirm->SetText(std::string(choice.action));
}

// The flag turns a second click into a no-op, so the action cannot run twice. The code is selected
// before the action runs, so the action already sees the new language; `state` must not be touched
// once the overlay is removed.
void Confirm(Element& overlay) {
  ScreenState& state = overlay.SideData<ScreenState>();
  if (state.confirmed) return;
  state.confirmed = true;
  GameText::Select(state.chosen);
  // Removing the overlay may destroy this state, so the action is taken out first.
  std::function<void()> finished = std::move(state.finished);
  overlay.RemoveFromHierarchy();
  if (finished) finished();
}

}  // namespace

Element& FirstLanguageScreen::Show(Element& root, std::function<void()> finished) {
  Element& overlay = AddOverlay(root);
  ScreenState& state = overlay.SideData<ScreenState>();
  state.finished = std::move(finished);
  Element& card = AddCard(overlay);

  Label& brand = card.Add<Label>(std::string(kBrand));
  CaptionStyle(brand, kBrandSize);
  brand.InlineStyle().color = kBrandText;

  state.title = &card.Add<Label>(std::string(kChoices[kInitialChoice].headline));
  CaptionStyle(*state.title, kTitleSize);
  state.title->InlineStyle().margin.top = Length::Px(kTitleMarginTop);
  state.title->InlineStyle().margin.bottom = Length::Px(kTitleMarginBottom);

  Element& row = card.Add<Element>();
  row.InlineStyle().flexDirection = Platform::FlexDirection::Row;

  // Created before the language buttons because the preselection below writes its text, yet added
  // after their row so that it stands under them.
  state.confirm = &card.Add<Button>(std::string(kChoices[kInitialChoice].action));
  state.confirm->SetName(std::string(ContinueName));
  ButtonStyle(*state.confirm);
  state.confirm->InlineStyle().margin.top = Length::Px(kContinueMarginTop);
  state.confirm->InlineStyle().backgroundColor = kContinueBackground;
  state.hooks += state.confirm->OnClick([&overlay] { Confirm(overlay); });

  for (size_t index = 0; index < kChoices.size(); ++index) {
    const Choice& choice = kChoices[index];
    Button& button = row.Add<Button>(std::string(choice.label));
    button.SetName(fmt::format("{}{}", ButtonPrefix, choice.code));
    ButtonStyle(button);
    button.InlineStyle().flexGrow = 1;
    // A zero basis with equal growth gives the three buttons equal widths however long their
    // labels are.
    button.InlineStyle().flexBasis = Length::Px(0);
    state.hooks += button.OnClick([&state, &button, &choice] { Choose(state, button, choice); });
    // Running the normal choice path here sets the code, the highlight and both texts together, so
    // they cannot disagree at the start.
    if (index == kInitialChoice) Choose(state, button, choice);
  }
  return overlay;
}

}  // namespace Kelvox::Network
