/*
 * Checks PatchScreen as a player meets it: its element tree, optional art, translated caption,
 * progress bar, buttons and safe-area insets. Each test writes the resources it needs, calls Open
 * to start the runtime and put the screen on a panel, then drives the screen and reads elements
 * back by style class. Resources have to be written before Open. Clicks go through a UI driver
 * that finds buttons by the names Open gives them, so visibility is tested along with the
 * callbacks.
 */
#include "content/PatchScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentFixture.h"
#include "platform/app/Screen.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Network {
namespace {

using Platform::Element;
using Platform::Label;
using Platform::Length;

class PatchScreenTest : public Testing::ContentFixture {
 protected:
  // Starts the runtime over the resources written so far and puts a screen on the panel.
  PatchScreen& Open() {
    Start();
    auto screen = std::make_unique<PatchScreen>([this] { ++backgroundClicks_; });
    // Taken before the move: the panel's tree owns the screen from then on, and this pointer is
    // only borrowed.
    screen_ = screen.get();
    panel_.Root().Insert(std::move(screen));
    // The driver's Click calls below look the buttons up by these names.
    screen_->Primary().SetName("primary");
    screen_->Background().SetName("background");
    return *screen_;
  }
  // Call it before Open. The two widths differ so that a swapped backdrop and logo would be
  // noticed.
  void WriteOptionalResources() {
    WriteResource("TamskoPatchScreen.uss", ".patch-shell { color: red; }");
    WriteResource("TamskoPatchBackdrop.texture.json", R"({"width": 1280, "height": 720})");
    WriteResource("TamskoPatchLogo.texture.json", R"({"width": 512, "height": 128})");
  }
  // The one element below the screen with that style class.
  Element& ByClass(std::string_view styleClass) {
    std::vector<Element*> found;
    for (Element* element : screen_->Query<Element>()) {
      if (element->HasClass(styleClass)) found.push_back(element);
    }
    // Several matches record a failure but still return the first. No match has to throw, since
    // there is no element to refer to.
    EXPECT_EQ(found.size(), 1u) << styleClass;
    if (found.empty()) throw std::runtime_error("no element of class " + std::string(styleClass));
    return *found.front();
  }
  // Throws std::bad_cast when the element is not a label, which fails the test.
  Label& LabelOf(std::string_view styleClass) { return dynamic_cast<Label&>(ByClass(styleClass)); }
  std::optional<Length> FillWidth() { return ByClass("patch-fill").InlineStyle().width; }

  // Declared before ui_, whose initializer takes this panel's root.
  Platform::Panel panel_;
  Platform::UiDriver ui_{panel_.Root()};
  PatchScreen* screen_ = nullptr;
  int backgroundClicks_ = 0;
};

TEST_F(PatchScreenTest, BuildsTheTreeOfStyleClasses) {
  Open();
  EXPECT_EQ(screen_->Name(), "patch-screen");
  EXPECT_TRUE(screen_->HasClass("patch-shell"));
  EXPECT_EQ(screen_->Font(), Get<Platform::BuiltinResources>().RuntimeFont());

  struct Placement {
    const char* styleClass = "";
    const char* parentClass = "";
  };
  // Pairs each class with the class of its direct parent. The order among siblings is checked
  // separately below.
  const Placement tree[] = {
      {"patch-backdrop", "patch-shell"},      {"patch-safe-area", "patch-shell"},
      {"patch-logo", "patch-safe-area"},      {"patch-card", "patch-safe-area"},
      {"patch-heading", "patch-card"},        {"patch-title", "patch-heading"},
      {"patch-percentage", "patch-heading"},  {"patch-track", "patch-card"},
      {"patch-fill", "patch-track"},          {"patch-fill-edge", "patch-fill"},
      {"patch-status", "patch-card"},         {"patch-actions", "patch-card"},
      {"patch-secondary", "patch-actions"},   {"patch-primary", "patch-actions"},
  };
  for (const Placement& p : tree) {
    Element& element = ByClass(p.styleClass);
    // Asserted rather than expected, because the next line dereferences the parent.
    ASSERT_NE(element.Parent(), nullptr) << p.styleClass;
    EXPECT_TRUE(element.Parent()->HasClass(p.parentClass)) << p.styleClass;
  }
  // Identifies each child by its first class, so a class added in front of the patch- one would
  // break these lists.
  const auto order = [&](const char* parent) {
    std::vector<std::string> classes;
    for (Element* child : ByClass(parent).Children()) classes.push_back(child->Classes().front());
    return classes;
  };
  EXPECT_EQ(order("patch-card"), (std::vector<std::string>{"patch-heading", "patch-track", "patch-status",
                                                           "patch-actions"}));
  EXPECT_EQ(order("patch-actions"), (std::vector<std::string>{"patch-secondary", "patch-primary"}));
  EXPECT_EQ(order("patch-heading"), (std::vector<std::string>{"patch-title", "patch-percentage"}));

  // Neither image may catch pointer input meant for the elements around it.
  EXPECT_EQ(ByClass("patch-backdrop").Picking(), Platform::PickingMode::Ignore);
  EXPECT_EQ(ByClass("patch-logo").Picking(), Platform::PickingMode::Ignore);
  // With rich text off, markup in a status message is shown as typed instead of being interpreted.
  EXPECT_FALSE(LabelOf("patch-status").RichText());
  EXPECT_FALSE(screen_->Primary().Displayed());
  EXPECT_FALSE(screen_->Background().Displayed());
  EXPECT_TRUE(screen_->Displayed());
}

TEST_F(PatchScreenTest, TheBackgroundCaptionIsTranslated) {
  // The key is "text." followed by the Romanian caption itself. The extra braces make "entries" an
  // array holding one object.
  nlohmann::json catalog = {{"entries", {{{"key", "text.Continuă în fundal"}, {"text", "Continue in background"}}}}};
  WriteResource("KelvoxLocalization/en/ui.json", catalog.dump());
  Open();
  EXPECT_EQ(screen_->Background().Text(), "Continue in background");
}

TEST_F(PatchScreenTest, WorksWithoutTheOptionalResources) {
  Open();
  EXPECT_TRUE(screen_->StyleSheets().empty());
  EXPECT_FALSE(ByClass("patch-backdrop").InlineStyle().backgroundImage.has_value());
  EXPECT_FALSE(ByClass("patch-logo").InlineStyle().backgroundImage.has_value());
  // Without a logo image, a text label inside the logo element takes its place.
  EXPECT_EQ(LabelOf("patch-logo-fallback").Text(), "TAMSKO");
  EXPECT_EQ(LabelOf("patch-logo-fallback").Parent(), &ByClass("patch-logo"));
}

TEST_F(PatchScreenTest, UsesTheOptionalResourcesWhenPresent) {
  WriteOptionalResources();
  Open();
  ASSERT_EQ(screen_->StyleSheets().size(), 1u);
  EXPECT_EQ(screen_->StyleSheets()[0]->Source(), ".patch-shell { color: red; }");
  const auto backdrop = ByClass("patch-backdrop").InlineStyle().backgroundImage;
  // Two checks: the optional is set, and the texture pointer in it is not null.
  ASSERT_TRUE(backdrop && *backdrop);
  EXPECT_EQ((*backdrop)->Width(), 1280);
  const auto logo = ByClass("patch-logo").InlineStyle().backgroundImage;
  ASSERT_TRUE(logo && *logo);
  EXPECT_EQ((*logo)->Width(), 512);
  EXPECT_EQ(ByClass("patch-logo").ChildCount(), 0u) << "no text logo beside the image";
}

TEST_F(PatchScreenTest, ProgressShowsWholePercentsOrTheIndeterminateBar) {
  Open();
  struct Case {
    float value = 0;
    const char* text = "";
    float width = 0;
  };
  // Percents are cut off, not rounded, and capped: 0.999 gives 99 and 1.7 gives 100. Neighbouring
  // rows never share a state, because a repeated percent is not redrawn and a stale display could
  // pass. The 0 row sits between two indeterminate ones, from which it differs in text but not in
  // width.
  const Case cases[] = {
      {-0.5f, "—", 0},
      {0.5f, "50%", 50},
      {0.999f, "99%", 99},
      {1.7f, "100%", 100},
      {std::numeric_limits<float>::quiet_NaN(), "—", 0},
      {0, "0%", 0},
      {std::numeric_limits<float>::infinity(), "—", 0},
      {0.07f, "7%", 7},
      {-std::numeric_limits<float>::infinity(), "—", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    screen_->SetProgress(c.value);
    EXPECT_EQ(screen_->Percentage(), c.text);
    EXPECT_EQ(FillWidth(), Length::Percent(c.width));
    // The text decides here, since a width of 0 fits both 0% and the indeterminate state. Wrapping
    // one side in std::string compares characters instead of pointers.
    EXPECT_EQ(screen_->DisplayedPercent(), c.text == std::string("—") ? PatchScreen::IndeterminatePercent
                                                                       : static_cast<int32_t>(c.width));
  }
}

// The drawn parts are overwritten behind the screen's back: a value that rounds to the percent already shown must
// leave them alone, and only a new percent draws again.
TEST_F(PatchScreenTest, ProgressRedrawsOnlyForANewPercent) {
  Open();
  screen_->SetProgress(-1);
  EXPECT_EQ(screen_->Percentage(), "—") << "the first call draws, also the indeterminate state";
  screen_->SetProgress(0.5f);
  // Marks the label, so any redraw shows by replacing the marker.
  LabelOf("patch-percentage").SetText("stale");
  // Both this value and the next cut off to 50, the percent already shown.
  screen_->SetProgress(0.505f);
  screen_->SetProgress(0.509f);
  EXPECT_EQ(screen_->Percentage(), "stale");
  // As a float, 0.51 lies slightly below 0.51. Multiplied by 100 in float it rounds to 51, but
  // cutting off the product taken in double would give 50 and no redraw.
  screen_->SetProgress(0.51f);
  EXPECT_EQ(screen_->Percentage(), "51%");

  // Going from 51% to the indeterminate state does redraw, so the marker is set again afterwards.
  screen_->SetProgress(std::numeric_limits<float>::quiet_NaN());
  LabelOf("patch-percentage").SetText("stale");
  screen_->SetProgress(-0.25f);
  EXPECT_EQ(screen_->Percentage(), "stale") << "NaN and a negative value are the same indeterminate state";
}

TEST_F(PatchScreenTest, TheOperationsDriveTheScreen) {
  Open();
  screen_->SetTitle("Pregătirea jocului");
  screen_->SetStatus("Se descarcă <b>resursele</b>");
  EXPECT_EQ(screen_->Title(), "Pregătirea jocului");
  EXPECT_EQ(LabelOf("patch-title").Text(), "Pregătirea jocului");
  EXPECT_EQ(LabelOf("patch-status").Text(), "Se descarcă <b>resursele</b>");

  int primaryClicks = 0;
  // The handle must stay in scope, as dropping it would unsubscribe the counter.
  Platform::Subscription hook = screen_->Primary().OnClick([&] { ++primaryClicks; });
  // Neither button has been shown yet, so both clicks must miss.
  ui_.Click("primary");
  ui_.Click("background");
  EXPECT_EQ(primaryClicks, 0) << "hidden buttons take no click";
  EXPECT_EQ(backgroundClicks_, 0);

  screen_->Primary().SetText("Încearcă din nou");
  screen_->ShowPrimary(true);
  screen_->ShowBackground(true);
  ui_.Click("primary");
  ui_.Click("background");
  EXPECT_EQ(primaryClicks, 1);
  EXPECT_EQ(backgroundClicks_, 1);

  screen_->Hide();
  EXPECT_FALSE(screen_->VisibleInHierarchy());
  ui_.Click("primary");
  EXPECT_EQ(primaryClicks, 1) << "a hidden screen takes no click";
  // Showing the screen again brings the primary button back without another ShowPrimary, so hiding
  // the screen leaves each button's own state alone.
  screen_->Show();
  screen_->ShowBackground(false);
  ui_.Click("primary");
  ui_.Click("background");
  EXPECT_EQ(primaryClicks, 2);
  EXPECT_EQ(backgroundClicks_, 1);
}

TEST_F(PatchScreenTest, KeepsTheContentInsideANotchedSafeArea) {
  Open();
  auto& screen = Get<Platform::Screen>();
  screen.SetSize(2400, 1080);
  // A notch of 120 pixels on the left, rounded corners of 80 on the right, a status bar of 40 at the top.
  screen.SetSafeArea({120, 0, 2200, 1040});
  panel_.Update(0);  // the screen's first geometry applies the insets
  // A reference, so the checks after the second ApplySafeArea read the new insets.
  const Platform::Style& style = ByClass("patch-safe-area").InlineStyle();
  // A missing length yields NaN, which equals nothing, so the comparison fails too instead of
  // reading an empty optional.
  const auto percent = [](const std::optional<Length>& length) {
    EXPECT_TRUE(length && length->unit == Length::Unit::Percent);
    return length ? length->value : std::nanf("");
  };
  // The rectangle's y counts from the bottom. Left is 120 / 2400 = 5%, right is 2400 - 120 - 2200
  // = 80 pixels, top is 1080 - 0 - 1040 = 40 pixels and bottom is 0.
  EXPECT_FLOAT_EQ(percent(style.left), 5);
  EXPECT_FLOAT_EQ(percent(style.right), 80 * 100.0f / 2400);
  EXPECT_FLOAT_EQ(percent(style.top), 40 * 100.0f / 1080);
  EXPECT_FLOAT_EQ(percent(style.bottom), 0);

  // Turned over: the notch is now at the right and the status bar at the bottom of the pixel rectangle.
  screen.SetSafeArea({80, 40, 2200, 1040});
  // Called directly, as no panel update follows the change. Now right is 2400 - 80 - 2200 = 120
  // pixels, or 5%, and top is 1080 - 40 - 1040 = 0.
  screen_->ApplySafeArea();
  EXPECT_FLOAT_EQ(percent(style.left), 80 * 100.0f / 2400);
  EXPECT_FLOAT_EQ(percent(style.right), 5);
  EXPECT_FLOAT_EQ(percent(style.top), 0);
  EXPECT_FLOAT_EQ(percent(style.bottom), 40 * 100.0f / 1080);

  // A copy, unlike the reference above, so it keeps the insets from before the calls. Zero width
  // and zero height are tried separately because each is the divisor for its own axis.
  const Platform::Style before = style;
  screen_->ApplySafeArea({0, 0, 100, 100}, {0, 1080});
  screen_->ApplySafeArea({0, 0, 100, 100}, {2400, 0});
  EXPECT_EQ(style, before) << "a screen without size changes nothing";
}

}  // namespace
}  // namespace Kelvox::Network
