/*
 * Checks how the keyboard, mouse and touchscreen turn raw events into state for each frame. Events
 * such as Press, MoveTo or Begin are collected between frames, and Frame makes them visible to the
 * reading methods. Edges, deltas and scroll amounts then last for that frame, while held keys and
 * positions persist. Further tests cover removing and adding devices, touch ids, the phases of a
 * touch and the counted switch for touch tracking.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"

namespace Kelvox::Platform {
namespace {

class InputDevicesTest : public ::testing::Test {
 protected:
  // The time is advanced before it is passed on, so realtime equals the time of the latest frame
  // and can be compared with touch times.
  void Frame() { input.BeginFrame(realtime += 0.02); }

  InputSystem input;
  Keyboard& keyboard = *input.CurrentKeyboard();
  Mouse& mouse = *input.CurrentMouse();
  // A reference, not a pointer that can turn null: the removal test goes on reading it while the
  // touchscreen is absent.
  Touchscreen& touches = input.Touches();
  double realtime = 10;
};

TEST_F(InputDevicesTest, KeyPressShowsNextFrameAndItsEdgeLastsOneFrame) {
  keyboard.Press(Key::W);
  // The press is pending until a frame begins, so code that reads within one frame sees a steady
  // state.
  EXPECT_FALSE(keyboard.IsPressed(Key::W));

  Frame();
  EXPECT_TRUE(keyboard.IsPressed(Key::W));
  EXPECT_TRUE(keyboard.WasPressedThisFrame(Key::W));
  EXPECT_TRUE(keyboard.AnyKeyWasPressedThisFrame());

  Frame();
  EXPECT_TRUE(keyboard.IsPressed(Key::W));
  EXPECT_FALSE(keyboard.WasPressedThisFrame(Key::W));
  EXPECT_FALSE(keyboard.AnyKeyWasPressedThisFrame());

  keyboard.Release(Key::W);
  Frame();
  EXPECT_FALSE(keyboard.IsPressed(Key::W));
  EXPECT_TRUE(keyboard.WasReleasedThisFrame(Key::W));
}

TEST_F(InputDevicesTest, PressAndReleaseBetweenFramesStillCountsAsPressedThisFrame) {
  keyboard.Press(Key::F6);
  keyboard.Release(Key::F6);
  mouse.SetButton(MouseButton::Left, true);
  mouse.SetButton(MouseButton::Left, false);
  // Both events land in one frame. The final state is up, yet the press edge must survive, or a
  // quick tap would be lost at low frame rates.
  Frame();
  EXPECT_TRUE(keyboard.WasPressedThisFrame(Key::F6));
  EXPECT_FALSE(keyboard.IsPressed(Key::F6));
  EXPECT_TRUE(mouse.WasPressedThisFrame(MouseButton::Left));
  EXPECT_FALSE(mouse.IsPressed(MouseButton::Left));
}

TEST_F(InputDevicesTest, MouseDeltaAndScrollAreThisFramesSums) {
  mouse.MoveTo({100, 50});
  Frame();
  // The two moves add (10, 5) and (20, -15) to make the delta (30, -10), and the scrolls add up to
  // 3.
  mouse.MoveTo({110, 55});
  mouse.MoveTo({130, 40});
  mouse.Scroll(1);
  mouse.Scroll(2);
  Frame();
  EXPECT_EQ(mouse.Position(), (Vec2{130, 40}));
  EXPECT_EQ(mouse.Delta(), (Vec2{30, -10}));
  EXPECT_FLOAT_EQ(mouse.ScrollY(), 3);
  Frame();
  EXPECT_EQ(mouse.Delta(), Vec2{});
  EXPECT_FLOAT_EQ(mouse.ScrollY(), 0);
}

TEST_F(InputDevicesTest, RemovedDeviceIsAbsentAndComesBackFresh) {
  keyboard.Press(Key::Space);
  mouse.SetButton(MouseButton::Right, true);
  Frame();
  input.RemoveDevice(DeviceKind::Keyboard);
  input.RemoveDevice(DeviceKind::Mouse);
  EXPECT_EQ(input.CurrentKeyboard(), nullptr);
  EXPECT_EQ(input.CurrentMouse(), nullptr);
  keyboard.Press(Key::A);  // a pointer kept from before the removal stays usable, but feeds nothing
  Frame();

  // The new devices start with everything up: neither the Space and right button held at removal
  // nor the A pressed while absent may show.
  input.AddDevice(DeviceKind::Keyboard);
  input.AddDevice(DeviceKind::Mouse);
  Frame();
  ASSERT_NE(input.CurrentKeyboard(), nullptr);
  EXPECT_FALSE(input.CurrentKeyboard()->IsPressed(Key::Space));
  EXPECT_FALSE(input.CurrentKeyboard()->IsPressed(Key::A));
  EXPECT_FALSE(input.CurrentMouse()->IsPressed(MouseButton::Right));
}

TEST_F(InputDevicesTest, TouchIdsStartAtOneAndAreNeverReused) {
  touches.EnableTracking();
  std::set<int32_t> seen;
  // Each round finishes both touches, one by End and one by Cancel, so an implementation that
  // recycled free ids would repeat one in the next round.
  for (int round = 0; round < 5; ++round) {
    const int32_t a = touches.Begin({1, 1});
    const int32_t b = touches.Begin({2, 2});
    Frame();
    touches.End(a);
    touches.Cancel(b);
    Frame();
    // insert reports false for a value already in the set, which would mean a reused id.
    EXPECT_TRUE(seen.insert(a).second);
    EXPECT_TRUE(seen.insert(b).second);
  }
  // The set is ordered, so its first element is the smallest id handed out.
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(seen.count(0), 0u);
}

TEST_F(InputDevicesTest, TouchPhasesFollowTheFramesAndAnEndedTouchIsReportedOnce) {
  touches.EnableTracking();
  const int32_t id = touches.Begin({10, 20});
  Frame();
  // A copy, because later frames advance realtime: the touch begins at 10.02 and ends three frames
  // later at 10.08.
  const double began = realtime;
  ASSERT_EQ(touches.ActiveTouches().size(), 1u);
  EXPECT_EQ(touches.ActiveTouches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(touches.ActiveTouches()[0].id, id);

  Frame();
  EXPECT_EQ(touches.ActiveTouches()[0].phase, TouchPhase::Stationary);

  touches.Move(id, {15, 30});
  Frame();
  EXPECT_EQ(touches.ActiveTouches()[0].phase, TouchPhase::Moved);
  // The delta counts from the previous frame, (15 - 10, 30 - 20), while startPosition keeps the
  // place where the touch began.
  EXPECT_EQ(touches.ActiveTouches()[0].delta, (Vec2{5, 10}));
  EXPECT_EQ(touches.ActiveTouches()[0].startPosition, (Vec2{10, 20}));

  touches.End(id);
  Frame();
  // The ended touch stays in the list for this one frame so that readers can see the phase, and it
  // is gone in the next.
  ASSERT_EQ(touches.ActiveTouches().size(), 1u);
  EXPECT_EQ(touches.ActiveTouches()[0].phase, TouchPhase::Ended);
  EXPECT_DOUBLE_EQ(touches.ActiveTouches()[0].time, realtime);
  EXPECT_DOUBLE_EQ(touches.ActiveTouches()[0].startTime, began);

  Frame();
  EXPECT_TRUE(touches.ActiveTouches().empty());
}

TEST_F(InputDevicesTest, TouchBegunAndEndedBetweenFramesReportsBeganThenEnded) {
  touches.EnableTracking();
  const int32_t id = touches.Begin({5, 5});
  touches.Move(id, {6, 7});
  touches.End(id);
  // One frame shows one phase for a touch, so Began comes now, already at the last position (6,
  // 7), and Ended waits for the next frame.
  Frame();
  const double taken = realtime;
  ASSERT_EQ(touches.ActiveTouches().size(), 1u);
  EXPECT_EQ(touches.ActiveTouches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(touches.ActiveTouches()[0].position, (Vec2{6, 7}));

  Frame();
  ASSERT_EQ(touches.ActiveTouches().size(), 1u);
  EXPECT_EQ(touches.ActiveTouches()[0].phase, TouchPhase::Ended);
  // The tap keeps the time it happened at, so a quick tap does not look a frame longer.
  EXPECT_DOUBLE_EQ(touches.ActiveTouches()[0].time, taken);

  Frame();
  EXPECT_TRUE(touches.ActiveTouches().empty());
}

TEST_F(InputDevicesTest, TrackingIsCounted) {
  LogCapture log;
  touches.Begin({1, 1});
  Frame();
  EXPECT_TRUE(touches.ActiveTouches().empty());
  // FrameTouches lists the touch whether or not tracking is on; ActiveTouches stays empty until it
  // is enabled.
  EXPECT_EQ(touches.FrameTouches().size(), 1u);

  touches.EnableTracking();
  touches.EnableTracking();
  touches.DisableTracking();
  // The count went 1, 2, 1, so tracking is still on. The touch began before tracking was enabled
  // and shows up without a new frame.
  EXPECT_EQ(touches.ActiveTouches().size(), 1u);
  touches.DisableTracking();
  EXPECT_TRUE(touches.ActiveTouches().empty());

  touches.DisableTracking();  // one too many: ignored, so the next enable turns tracking on again
  EXPECT_TRUE(log.Contains("Touch tracking"));
  touches.EnableTracking();
  // Had the extra disable taken the count to -1, this enable would only bring it back to 0 and
  // leave tracking off.
  EXPECT_TRUE(touches.TrackingEnabled());
}

TEST_F(InputDevicesTest, RemovingTheTouchscreenCancelsItsTouches) {
  touches.EnableTracking();
  const int32_t id = touches.Begin({1, 1});
  Frame();
  input.RemoveDevice(DeviceKind::Touchscreen);
  // The cancellation is reported like any other phase, in the frame after the removal.
  Frame();
  ASSERT_EQ(touches.ActiveTouches().size(), 1u);
  EXPECT_EQ(touches.ActiveTouches()[0].id, id);
  EXPECT_EQ(touches.ActiveTouches()[0].phase, TouchPhase::Canceled);
  EXPECT_THROW(touches.Begin({2, 2}), Error);

  input.AddDevice(DeviceKind::Touchscreen);
  // The id sequence carries on across removal, so a late reference to the old touch cannot match a
  // new one.
  EXPECT_GT(touches.Begin({2, 2}), id);
}

}  // namespace
}  // namespace Kelvox::Platform
