/*
 * Sends pointer events through a Panel to check how OriginalWindowDrag moves a window by its
 * handle. A press on the handle captures the pointer, later moves place the window by the distance
 * from that press, and a release or the loss of the capture ends the drag. The fixture lays out a
 * small element tree with fixed numbers, so expected positions can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/OriginalWindowDrag.h"
#include "platform/ui/Panel.h"

namespace Kelvox::Network {
namespace {

using Platform::Element;
using Platform::Length;
using Platform::PointerEventType;
using Platform::Vec2;

// Send treats this id as the mouse and other ids as touches.
constexpr int kMouse = 0;
constexpr int kSecondary = 1;

// An 800 × 600 parent holding a 300 × 200 window at (100, 50) with a 30-unit title bar and a close button in it,
// and another window after it.
class WindowDragTest : public ::testing::Test {
 protected:
  // Layout rectangles are relative to the parent element. The close button at x 270 in the handle
  // therefore covers 370 to 400 in the panel, and y 50 to 80.
  WindowDragTest() {
    parent.SetLayout({0, 0, 800, 600});
    Place(window, 100, 50, 300, 200);
    Place(other, 500, 300, 100, 100);
    handle.SetLayout({0, 0, 300, 30});
    close.SetLayout({270, 0, 30, 30});
  }
  // Left, top and size are set inline, because the drag moves the window through the same inline
  // style; right and bottom are left alone.
  static void Place(Element& e, float left, float top, float width, float height) {
    Platform::Style& style = e.InlineStyle();
    style.position = Platform::Position::Absolute;
    style.left = Length::Px(left);
    style.top = Length::Px(top);
    style.width = Length::Px(width);
    style.height = Length::Px(height);
  }
  void Send(PointerEventType type, Vec2 at, int pointer = kMouse, int button = 0) {
    Platform::PointerEvent event;
    event.pointerId = pointer;
    // A move carries no button, so the button argument counts only for presses and releases.
    event.button = type == PointerEventType::Move ? -1 : button;
    event.kind = pointer == kMouse ? Platform::PointerKind::Mouse : Platform::PointerKind::Touch;
    event.position = at;
    panel.SendPointer(type, event);
  }
  Vec2 WindowAt() const { return window.Layout().Position(); }

  // The elements below are references into this panel's tree, so it has to be declared first and
  // destroyed last.
  Platform::Panel panel;
  Element& parent = panel.Root().Add<Element>("parent");
  Element& window = parent.Add<Element>("window");
  Element& other = parent.Add<Element>("other");
  Element& handle = window.Add<Element>("handle");
  Element& close = handle.Add<Element>("close");
  // Declared after the elements it works on, so it is built once they exist and destroyed before
  // them.
  OriginalWindowDrag drag{window, handle};
};

TEST_F(WindowDragTest, PrimaryPressOnTheHandleDragsTheWindowUntilRelease) {
  Element& bar = window.Add<Element>("bar");
  // Set to Ignore beforehand, so that the Position found afterwards can only come from the
  // constructor of the drag.
  bar.SetPicking(Platform::PickingMode::Ignore);
  const OriginalWindowDrag byBar{window, bar};
  EXPECT_EQ(bar.Picking(), Platform::PickingMode::Position) << "a handle takes pointer picking";

  // Given a value so that the drag has something to clear: a fixed right edge would compete with
  // the left position it writes.
  window.InlineStyle().right = Length::Px(10);
  Send(PointerEventType::Down, {150, 60});
  EXPECT_EQ(drag.Pointer(), kMouse);
  EXPECT_TRUE(handle.HasPointerCapture(kMouse));
  EXPECT_EQ(parent.Children().back(), &window) << "brought in front of its siblings";

  Send(PointerEventType::Move, {250, 160});
  // The pointer went from (150, 60) to (250, 160), so the window moves by (100, 100) from (100,
  // 50).
  EXPECT_EQ(WindowAt(), (Vec2{200, 150}));
  EXPECT_EQ(window.InlineStyle().right, Length::Auto());
  EXPECT_EQ(window.InlineStyle().bottom, Length::Auto());
  Send(PointerEventType::Move, {160, 70});
  // Measured from the press, (160, 70) is (10, 10) away, giving (110, 60); the larger move in
  // between leaves no trace.
  EXPECT_EQ(WindowAt(), (Vec2{110, 60})) << "moves follow the pointer from where the drag began";

  Send(PointerEventType::Up, {160, 70});
  EXPECT_EQ(drag.Pointer(), OriginalWindowDrag::NoPointer);
  EXPECT_FALSE(handle.HasPointerCapture(kMouse));
  // The drag is over, so even a large move must leave the window where it was released.
  Send(PointerEventType::Move, {400, 400});
  EXPECT_EQ(WindowAt(), (Vec2{110, 60}));
}

TEST_F(WindowDragTest, PressesElsewhereOrWithAnotherButtonDoNotDrag) {
  struct Case {
    const char* name = "";
    Vec2 at{};
    int button = 0;
  };
  // (380, 60) lies within the handle's area but hits the close button, which must stay clickable.
  // (150, 60) is a point on the bare handle that would drag with the primary button.
  const Case cases[] = {
      {"OnAChildOfTheHandle", {380, 60}, 0},
      {"WithTheSecondaryButton", {150, 60}, kSecondary},
      {"OnTheWindowBody", {150, 150}, 0},
  };
  for (const Case& c : cases) {
    Send(PointerEventType::Down, c.at, kMouse, c.button);
    EXPECT_EQ(drag.Pointer(), OriginalWindowDrag::NoPointer) << c.name;
    EXPECT_FALSE(handle.HasPointerCapture(kMouse)) << c.name;
    Send(PointerEventType::Move, {c.at.x + 50, c.at.y + 50});
    EXPECT_EQ(WindowAt(), (Vec2{100, 50})) << c.name;
    // Releases the same button, so that the next case does not begin with one still held down.
    Send(PointerEventType::Up, {c.at.x + 50, c.at.y + 50}, kMouse, c.button);
  }
}

TEST_F(WindowDragTest, MovesKeepTheWindowInsideItsParent) {
  struct Case {
    const char* name = "";
    Vec2 size{};
    Vec2 to{};
    Vec2 expected{};
  };
  // A 300 by 200 window in the 800 by 600 parent can have its corner between (0, 0) and (500,
  // 400). For "Inside", the pointer moves (150, 200) from the press, so the corner goes from (100,
  // 50) to (250, 250). A window larger than the parent would have a negative upper limit, and
  // there the corner stays at (0, 0).
  const Case cases[] = {
      {"PastTheTopLeft", {300, 200}, {-400, -400}, {0, 0}},
      {"PastTheBottomRight", {300, 200}, {2000, 2000}, {500, 400}},
      {"Inside", {300, 200}, {300, 260}, {250, 250}},
      {"LargerThanTheParent", {900, 700}, {400, 300}, {0, 0}},
  };
  for (const Case& c : cases) {
    // Puts the window back at its starting place, since each case is worked out from (100, 50).
    Place(window, 100, 50, c.size.x, c.size.y);
    Send(PointerEventType::Down, {150, 60});
    ASSERT_EQ(drag.Pointer(), kMouse) << c.name;
    Send(PointerEventType::Move, c.to);
    EXPECT_EQ(WindowAt(), c.expected) << c.name;
    Send(PointerEventType::Up, c.to);
  }
}

TEST_F(WindowDragTest, OtherPointersAreIgnoredAndLosingTheCaptureEndsTheDrag) {
  constexpr int kTouch = 4;
  Send(PointerEventType::Down, {150, 60});
  // This press also lands on the handle, so it is refused because of the running drag and not
  // because of its place.
  Send(PointerEventType::Down, {160, 60}, kTouch);
  EXPECT_EQ(drag.Pointer(), kMouse) << "a second press does not take over";
  Send(PointerEventType::Move, {300, 300}, kTouch);
  EXPECT_EQ(WindowAt(), (Vec2{100, 50}));
  Send(PointerEventType::Up, {300, 300}, kTouch);
  EXPECT_EQ(drag.Pointer(), kMouse) << "nor does its release end the drag";

  // Capturing the mouse for another element takes it from the handle, which must end the drag
  // although no release was sent.
  other.CapturePointer(kMouse);
  EXPECT_EQ(drag.Pointer(), OriginalWindowDrag::NoPointer);
  Send(PointerEventType::Move, {300, 300});
  // The mouse made no move while it was dragging, so the window is still at its first position.
  EXPECT_EQ(WindowAt(), (Vec2{100, 50}));
}

}  // namespace
}  // namespace Kelvox::Network
