#include <gtest/gtest.h>

#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"

namespace Kelvox::Platform {
namespace {

Element& Box(Element& parent, const char* name, Rect layout) {
  Element& e = parent.Add<Element>(name);
  e.SetLayout(layout);
  return e;
}

TEST(PickingTest, FollowsTheTreeRules) {
  Panel panel;
  Element& root = panel.Root();
  root.SetPicking(PickingMode::Ignore);
  Element& back = Box(root, "back", {0, 0, 400, 400});
  Element& ignoring = Box(back, "ignoring", {0, 0, 200, 200});
  ignoring.SetPicking(PickingMode::Ignore);
  Box(ignoring, "ignoredChild", {10, 10, 50, 50});
  Box(root, "front", {100, 100, 300, 300});
  Element& none = Box(root, "none", {500, 0, 200, 200});
  none.InlineStyle().display = Display::None;
  Box(none, "noneChild", {0, 0, 200, 200});
  Element& hidden = Box(root, "hidden", {500, 300, 200, 200});
  hidden.InlineStyle().visibility = Visibility::Hidden;
  Box(hidden, "hiddenChild", {0, 0, 50, 50});
  Element& disabled = Box(root, "disabled", {800, 0, 100, 100});
  disabled.SetEnabled(false);
  ScrollView& scroll = root.Add<ScrollView>();
  scroll.SetName("scroll");
  scroll.SetLayout({800, 200, 200, 100});
  Element& row = Box(scroll, "row", {0, 0, 200, 40});
  Box(scroll, "lowRow", {0, 120, 200, 40});
  Element& far = Box(root, "far", {0, 600, 10, 10});
  Box(far, "outside", {300, 0, 20, 20});  // children may lie outside their parent

  struct Case {
    Vec2 point;
    const char* expected;  // "" for nothing
  };
  const Case cases[] = {
      {{20, 20}, "ignoredChild"},   // an ignoring parent still lets its children be picked
      {{150, 50}, "back"},          // the ignoring element itself falls through to what is below
      {{150, 150}, "front"},        // a later sibling is over an earlier one
      {{550, 50}, ""},              // display none hides the whole subtree
      {{510, 310}, "hiddenChild"},  // hidden visibility skips the element only
      {{650, 450}, ""},
      {{850, 50}, "disabled"},      // enabled state does not count
      {{850, 210}, "row"},
      {{850, 290}, "scroll"},       // inside the viewport but on no row
      {{850, 330}, ""},             // the low row lies below the viewport: clipped
      {{310, 610}, "outside"},
      {{2000, 2000}, ""},
  };
  for (const Case& c : cases) {
    Element* picked = panel.Pick(c.point);
    EXPECT_EQ(picked != nullptr ? picked->Name() : std::string(), c.expected) << c.point.x << "," << c.point.y;
  }

  scroll.SetScrollOffset({0, 100});  // clamped to the content's end: the low row comes into view
  EXPECT_EQ(scroll.ScrollOffset(), (Vec2{0, 60}));
  EXPECT_EQ(panel.Pick({850, 270})->Name(), "lowRow");
  EXPECT_EQ(panel.Pick({850, 210})->Name(), "scroll");
  (void)row;

  none.InlineStyle().display = Display::Flex;  // shown again: picked again
  EXPECT_EQ(panel.Pick({550, 50})->Name(), "noneChild");
  root.SetPicking(PickingMode::Position);
  EXPECT_EQ(panel.Pick({650, 450}), &root);
}

TEST(PickingTest, FollowsMovesAndTranslation) {
  Panel panel;
  Element& a = Box(panel.Root(), "a", {0, 0, 100, 100});
  Element& b = Box(a, "b", {0, 0, 10, 10});
  EXPECT_EQ(panel.Pick({5, 5}), &b);
  a.SetLayout({200, 200, 100, 100});
  EXPECT_EQ(panel.Pick({205, 205}), &b);
  EXPECT_EQ(panel.Pick({5, 5}), &panel.Root());
  b.InlineStyle().translate = Vec2{50, 0};
  EXPECT_EQ(panel.Pick({255, 205}), &b);
  EXPECT_EQ(panel.Pick({205, 205}), &a);
}

}  // namespace
}  // namespace Kelvox::Platform
