/*
 * Checks the parts of the touch HUD that change while it runs: the insets of the safe container,
 * the frame rate read-out and the level badge. Run plays frames and calls Layout after each, which
 * is where the insets and the frame rate are brought up to date. Mark plants a value that Layout
 * does not produce, so a test can tell a skipped write from a repeated one. The badge is set
 * directly through SetLevelBadge and needs no frames.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/RenderSettings.h"
#include "platform/ui/PanelSettings.h"
#include "world/TouchFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Length;
using Platform::Screen;

class MobileControlsLayoutTest : public TouchFixture {
 protected:
  struct Insets {
    std::optional<Length> left, top, right, bottom;
    bool operator==(const Insets&) const = default;
  };
  Insets SafeInsets() {
    const auto& style = Named(MobileControls::SafeName).InlineStyle();
    return {style.left, style.top, style.right, style.bottom};
  }
  static Insets Px(float left, float top, float right, float bottom) {
    return {Length::Px(left), Length::Px(top), Length::Px(right), Length::Px(bottom)};
  }
  // Insets are held at 0 or above, so a left of -1 survives exactly as long as Layout writes
  // nothing.
  void Mark() { Named(MobileControls::SafeName).InlineStyle().left = Length::Px(-1); }
  bool Marked() { return SafeInsets().left == Length::Px(-1); }
  std::string FrameRateText() { return Named<Platform::Label>("touch-frame-rate").Text(); }
  // Frames of `seconds`, laying the HUD out after each as the scene entry does; `drawn` says which render.
  void Run(
      int frames, double seconds, const std::function<bool(int)>& drawn = [](int) { return true; }) {
    for (int i = 0; i < frames; ++i) {
      Frames(1, seconds);
      // Set before Layout, which counts the frame towards the rate just when it is drawn.
      Platform::RenderSettings::SetWillCurrentFrameRender(drawn(i));
      controls_->Layout();
    }
    // The flag is static, so a value left at false would reach into later frames and tests.
    Platform::RenderSettings::SetWillCurrentFrameRender(true);
  }
};

TEST_F(MobileControlsLayoutTest, TheSafeContainerKeepsOutOfTheNotchesInPanelUnits) {
  struct Case {
    const char* what;
    int width, height;
    Rect area;
    bool scaled;
    Insets insets;
  };
  // Areas are x, y, width and height in pixels from the bottom left. For the notch, right is 1280
  // - 44 - 1180 = 56 and top is 720 - 21 - 680 = 19. In the last row right would be 1280 - 10 -
  // 1300 = -30 and bottom -5, so both become 0, while top is 720 + 5 - 700 = 25.
  const std::vector<Case> cases{
      {"full screen", 1280, 720, {0, 0, 1280, 720}, false, Px(0, 0, 0, 0)},
      {"notch left, home bar below", 1280, 720, {44, 21, 1180, 680}, false, Px(44, 19, 56, 21)},
      {"the same on a screen of twice the size", 2560, 1440, {88, 42, 2360, 1360}, true, Px(44, 19, 56, 21)},
      {"an area past the screen's edge", 1280, 720, {10, -5, 1300, 700}, false, Px(10, 25, 0, 0)},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = std::make_shared<Platform::PanelSettings>();
    if (c.scaled) {
      settings->scaleMode = Platform::PanelSettings::ScaleMode::ScaleWithScreenSize;
      settings->referenceResolution = {1280, 720};
      // A match of 1 scales by height alone: 1440 / 720 = 2, so 88 pixels become 44 panel units.
      settings->match = 1;
    }
    document_->SetSettings(settings);
    Get<Screen>().SetSize(c.width, c.height);
    Get<Screen>().SetSafeArea(c.area);
    Frames(1);
    controls_->Layout();
    EXPECT_EQ(SafeInsets(), c.insets);
  }
}

TEST_F(MobileControlsLayoutTest, AnUnchangedAreaAndSizeWriteNoStyle) {
  Build();
  Get<Screen>().SetSafeArea({44, 21, 1180, 680});
  Frames(1);
  controls_->Layout();
  Mark();
  Run(5, 0.1);
  EXPECT_TRUE(Marked()) << "nothing changed, so nothing was written";

  Get<Screen>().SetSafeArea({0, 21, 1224, 680});
  Run(1, 0.1);
  EXPECT_EQ(SafeInsets(), Px(0, 19, 56, 21)) << "a rotated notch";
  Mark();
  Get<Screen>().SetSize(1600, 720);  // the same area, a resized panel
  Run(1, 0.1);
  // The right inset follows the new width: 1600 - 1224 = 376.
  EXPECT_EQ(SafeInsets(), Px(0, 19, 376, 21));

  Mark();
  std::unique_ptr<Element> holder = std::make_unique<Element>();
  holder->Add<Element>().Adopt(*root_);
  // Changes the area too, so Layout would have a reason to write if the root were still in a
  // panel.
  Get<Screen>().SetSafeArea({10, 10, 100, 100});
  Run(1, 0.1);
  EXPECT_TRUE(Marked()) << "a root outside any panel is not laid out";
  // Puts the root back under the document before holder is destroyed at the end of the test.
  document_->Root().Adopt(*root_);
}

TEST_F(MobileControlsLayoutTest, TheFrameRateChangesAtMostOnceASecondAndOnlyWhenItChanges) {
  BuildInWorld();
  Run(1, 0.02);  // starts the window
  Run(49, 0.02);
  EXPECT_EQ(FrameRateText(), "— FPS") << "less than a second sampled";
  // Brings the window to 51 frames, so it passes one second even if fifty times 0.02 sums to
  // slightly less. 50 / 1.00 and 51 / 1.02 both give 50.
  Run(2, 0.02);
  EXPECT_EQ(FrameRateText(), "50 FPS");

  Named<Platform::Label>("touch-frame-rate").SetText("kept");
  Run(120, 0.02);
  EXPECT_EQ(FrameRateText(), "kept") << "the same rate is not written again";

  controls_->ResetFrameRate();
  EXPECT_EQ(FrameRateText(), "— FPS");
  Run(1, 0.02);
  // Even frames are drawn: 25 of the first 50 in 1.0 s, or 26 of 51 in 1.02 s, and both round to
  // 25.
  Run(52, 0.02, [](int i) { return i % 2 == 0; });
  EXPECT_EQ(FrameRateText(), "25 FPS") << "only frames that are drawn count";

  controls_->ResetFrameRate();
  Run(1, 0.4);
  Run(3, 0.4);
  EXPECT_EQ(FrameRateText(), "2 FPS") << "3 frames in 1.2 s: 2.5, rounded half to even";

  controls_->SetWorld(false);
  EXPECT_EQ(FrameRateText(), "— FPS");
  Run(200, 0.02);
  EXPECT_EQ(FrameRateText(), "— FPS") << "not sampled outside the world";
}

class LevelBadgeTest : public TouchFixture {
 protected:
  void SetUp() override {
    WriteRankTextures();
    Build();
    badge_ = &Named<Platform::Label>(MobileControls::PlayerLevelName);
  }
  // The width of the badge's image, which the fixture makes equal to its rank; 0 for a cleared image.
  int Rank() {
    // Tells a style that is not set, -1, from one that is set to no image, 0.
    const auto& image = badge_->InlineStyle().backgroundImage;
    if (!image) return -1;
    return image->Get() != nullptr ? image->Get()->Width() : 0;
  }
  Platform::Label* badge_ = nullptr;
};

TEST_F(LevelBadgeTest, ShowsTheLevelOnItsRankTexture) {
  struct Case {
    int32_t level;
    const char* text;
    int rank;
  };
  // The rank is the highest of 1, 30, 55 and 90 that the level reaches, so 54 gives 30 and 55
  // gives 55. Levels 0 and -4 show no text and take rank 1. The row with -4 comes last because the
  // step after the loop needs the text to be empty already.
  const std::vector<Case> cases{{54, "54", 30}, {55, "55", 55}, {89, "89", 55}, {90, "90", 90}, {250, "250", 90},
                                {29, "29", 1},  {0, "", 1},     {30, "30", 30}, {-4, "", 1}};
  for (const Case& c : cases) {
    MobileControls::SetLevelBadge(badge_, c.level);
    EXPECT_EQ(badge_->Text(), c.text) << c.level;
    EXPECT_EQ(Rank(), c.rank) << c.level;
  }
  badge_->InlineStyle().backgroundImage.reset();
  MobileControls::SetLevelBadge(badge_, -4);
  EXPECT_EQ(Rank(), -1) << "the same text again loads nothing";
  // A null badge must be accepted; getting past this call is the whole check.
  MobileControls::SetLevelBadge(nullptr, 10);
}

// Builds without WriteRankTextures, so the texture for level 42, rank 30, cannot be found.
class MissingRankTest : public TouchFixture {};

TEST_F(MissingRankTest, AMissingTextureClearsTheImage) {
  Build();
  auto& badge = Named<Platform::Label>(MobileControls::PlayerLevelName);
  MobileControls::SetLevelBadge(&badge, 42);
  EXPECT_EQ(badge.Text(), "42");
  ASSERT_TRUE(badge.InlineStyle().backgroundImage.has_value()) << "set, to no image";
  EXPECT_EQ(badge.InlineStyle().backgroundImage->Get(), nullptr);
}

}  // namespace
}  // namespace Kelvox::World::Testing
