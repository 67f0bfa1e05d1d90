/*
 * Steps a panel through simulated frames and checks the work it puts off until its update:
 * scheduled callbacks, geometry events and mesh generation. Time comes from a plain variable that
 * the fixture advances before each update, so results depend on the chosen step and not on a real
 * clock. The tests change elements, run a frame and count what happened. Rectangles computed from
 * insets and the rows of a list view are checked too, and those are mostly readable without a
 * frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Log.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"

namespace Kelvox::Platform {
namespace {

// A panel stepped like the runtime steps it: time advances, then the UI update runs at that time.
class UpdateTest : public ::testing::Test {
 protected:
  // The source reads the variable on demand, so scheduling between frames counts from the time of
  // the latest frame.
  UpdateTest() { panel.SetTimeSource([this] { return now; }); }
  void Frame(double dt) {
    now += dt;
    // Counted before the update runs, so a callback that records the number gets that of its own
    // frame.
    ++frame;
    panel.Update(now);
  }

  Panel panel;
  double now = 100;
  int frame = 0;
};

TEST_F(UpdateTest, DelayedStepsLandInTheFirstFrameAtOrAfterTheirTime) {
  struct Case {
    double dt;
    int twentyMsFrame;
    int hundredFiftyFiveMsFrame;
  };
  // The frame is the delay divided by the step, rounded up: at 16 ms, 20 ms needs 2 frames (32 ms)
  // and 155 ms needs 10 (160 ms). At 5 ms, both delays fall exactly on a frame, 4 and 31. There
  // the summed doubles match the due time just up to rounding, which must not cost an extra frame.
  const Case cases[] = {{0.016, 2, 10}, {0.08, 1, 2}, {0.005, 4, 31}, {0.02, 1, 8}, {0.3, 1, 1}};
  for (const Case& c : cases) {
    Element& window = panel.Root().Add<Element>();
    // The frame number restarts for each case, while the panel's time keeps running on.
    frame = 0;
    int ranTwenty = -1;
    int ranLater = -1;
    int ranNow = -1;
    ScheduledItem zero = window.Schedule([&] { ranNow = frame; });
    ScheduledItem show = window.Schedule([&] { ranTwenty = frame; }, 20);
    ScheduledItem hide = window.Schedule([&] { ranLater = frame; }, 155);
    panel.Update(now);  // the update of the frame that scheduled them
    // Even at the 5 ms step, 40 frames cover 200 ms, past the longest delay.
    for (int i = 0; i < 40; ++i) Frame(c.dt);
    EXPECT_EQ(ranNow, 0) << c.dt;
    EXPECT_EQ(ranTwenty, c.twentyMsFrame) << c.dt;
    EXPECT_EQ(ranLater, c.hundredFiftyFiveMsFrame) << c.dt;
    EXPECT_FALSE(show.IsPending());
    window.RemoveFromHierarchy();
  }
}

TEST_F(UpdateTest, PausedOrDroppedItemsNeverRun) {
  Element& e = panel.Root().Add<Element>();
  std::vector<std::string> ran;
  ScheduledItem paused = e.Schedule([&] { ran.push_back("paused"); }, 10);
  ScheduledItem dropped = e.Schedule([&] { ran.push_back("dropped"); }, 10);
  ScheduledItem replaced = e.Schedule([&] { ran.push_back("replaced"); }, 10);
  // Due before the others but in the same frame, so it resets another item while the update is
  // running.
  ScheduledItem cancelsOther = e.Schedule([&] { paused.Reset(); }, 5);
  paused.Pause();
  // The handle owns the scheduled callback: overwriting it with an empty one cancels the callback,
  // and so does overwriting it with a new item below.
  dropped = ScheduledItem();
  replaced = e.Schedule([&] { ran.push_back("replacement"); }, 10);
  for (int i = 0; i < 5; ++i) Frame(0.02);
  EXPECT_EQ(ran, std::vector<std::string>{"replacement"});
}

TEST_F(UpdateTest, ResumeStartsTheDelayAgainAndItemsOfADetachedElementWait) {
  Element& e = panel.Root().Add<Element>();
  int runs = 0;
  ScheduledItem item = e.Schedule([&] { ++runs; }, 100);
  item.Pause();
  Frame(0.2);
  // By now 200 ms have passed, more than the delay. The item still waits a full 100 ms from here,
  // so it runs after the second 50 ms step.
  item.Resume();
  Frame(0.05);
  EXPECT_EQ(runs, 0);
  Frame(0.05);
  EXPECT_EQ(runs, 1);

  auto detached = std::make_unique<Element>("later");
  int waited = 0;
  ScheduledItem wait = detached->Schedule([&] { ++waited; }, 30);
  Frame(1);
  EXPECT_EQ(waited, 0);
  // The second spent outside a panel does not count. The 30 ms start here, so 20 ms is too early
  // and 40 ms is enough.
  panel.Root().Insert(std::move(detached));  // the delay counts from joining the panel
  Frame(0.02);
  EXPECT_EQ(waited, 0);
  Frame(0.02);
  EXPECT_EQ(waited, 1);
}

TEST_F(UpdateTest, RepeatingItemsAndThrowingCallbacks) {
  LogCapture log;
  Element& e = panel.Root().Add<Element>();
  int ticks = 0;
  ScheduledItem every = e.Schedule([&] { ++ticks; }, 0);
  every.Every(50);
  ScheduledItem bad = e.Schedule([] { throw std::runtime_error("boom"); });
  // The frames fall at 25, 50 and so on up to 250 ms after scheduling. The first tick comes at 25
  // ms and the period counts from it: 75, 125, 175 and 225 follow, and 275 lies past the last
  // frame.
  for (int i = 0; i < 10; ++i) Frame(0.025);
  EXPECT_EQ(ticks, 5);  // at 0, 50, 100, 150 and 200 ms
  // The exception is caught and logged by the update, so one failing callback does not stop the
  // repeating item.
  EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(UpdateTest, OneGeometryEventPerChange) {
  Element& box = panel.Root().Add<Element>("box");
  Element& child = box.Add<Element>("child");
  child.SetLayout({5, 5, 10, 10});
  std::vector<Rect> boxEvents;
  std::vector<Rect> childEvents;
  // The rectangles in these events are in panel space, not relative to the parent: the child at
  // (5, 5) in a box at (200, 0) reports (205, 5).
  Subscription a = box.On<GeometryChangedEvent>([&](GeometryChangedEvent& e) { boxEvents.push_back(e.newRect); });
  Subscription b = child.On<GeometryChangedEvent>([&](GeometryChangedEvent& e) { childEvents.push_back(e.newRect); });
  Frame(0.016);  // joining the panel reports the first rectangle
  EXPECT_EQ(boxEvents.size(), 1u);
  EXPECT_EQ(childEvents.size(), 1u);

  box.SetLayout({100, 0, 50, 50});
  box.SetLayout({200, 0, 50, 50});  // two changes before one update: one event, with the final rectangle
  Frame(0.016);
  ASSERT_EQ(boxEvents.size(), 2u);
  EXPECT_EQ(boxEvents[1], (Rect{200, 0, 50, 50}));
  ASSERT_EQ(childEvents.size(), 2u);  // the child moved with its parent
  EXPECT_EQ(childEvents[1], (Rect{205, 5, 10, 10}));

  // Setting the rectangle it already has is no change, so no event may follow.
  box.SetLayout({200, 0, 50, 50});
  box.InlineStyle().opacity = 0.5f;  // touched, not moved
  Frame(0.016);
  EXPECT_EQ(boxEvents.size(), 2u);
  EXPECT_EQ(childEvents.size(), 2u);

  panel.SetScreenSize({640, 480});  // the root is resized
  std::vector<Rect> rootEvents;
  // Subscribing after the resize is early enough, because the event is sent by the next update.
  Subscription c = panel.Root().On<GeometryChangedEvent>([&](GeometryChangedEvent& e) { rootEvents.push_back(e.newRect); });
  Frame(0.016);
  EXPECT_EQ(rootEvents, (std::vector<Rect>{Rect{0, 0, 640, 480}}));
}

TEST_F(UpdateTest, AbsoluteElementsTakeTheirRectangleFromInsets) {
  struct Case {
    Style style;
    Rect expected;
  };
  // Makes each style absolute before applying the edit, so a case lists just the lengths it is
  // about.
  auto make = [](auto&& edit) {
    Style s;
    s.position = Position::Absolute;
    edit(s);
    return s;
  };
  // All cases resolve against a parent of 400 x 200. With insets on both sides, the size is what
  // they leave over.
  const Case cases[] = {
      {make([](Style& s) { s.left = s.top = s.right = s.bottom = Length::Px(0); }), {0, 0, 400, 200}},
      {make([](Style& s) {
         // Left is 40 and right 80, which leaves a width of 280. Top is 50 and bottom 10, which
         // leaves a height of 140.
         s.left = Length::Percent(10);
         s.right = Length::Percent(20);
         s.top = Length::Percent(25);
         s.bottom = Length::Percent(5);
       }),
       {40, 50, 280, 140}},
      {make([](Style& s) {
         // With no left inset, the right one places the element: 400 - 20 gives x = 380.
         s.right = Length::Px(0);
         s.top = Length::Px(0);
         s.width = Length::Px(20);
         s.height = Length::Px(20);
       }),
       {380, 0, 20, 20}},
      {make([](Style& s) {
         // Half of 400 is 200, which the minimum width raises to 300.
         s.left = Length::Px(10);
         s.width = Length::Percent(50);
         s.minWidth = Length::Px(300);
         s.top = Length::Px(0);
         s.height = Length::Px(5);
       }),
       {10, 0, 300, 5}},
      {make([](Style& s) {
         s.left = Length::Px(10);
         s.top = Length::Px(10);
         s.margin.left = Length::Px(5);
       }),
       {15, 10, 30, 40}},  // no size set: the laid-out one
  };
  Element& parent = panel.Root().Add<Element>();
  parent.SetLayout({100, 100, 400, 200});
  for (const Case& c : cases) {
    Element& child = parent.Add<Element>();
    // The position here must be overridden by the insets, while the size of 30 x 40 serves as the
    // fallback when a style sets none.
    child.SetLayout({7, 7, 30, 40});
    child.InlineStyle() = c.style;
    EXPECT_EQ(child.Layout(), c.expected) << (&c - cases);
    const Rect world = child.WorldBound();
    EXPECT_EQ(world.Position(), c.expected.Position() + (Vec2{100, 100}));
  }
}

TEST_F(UpdateTest, MarkDirtyRepaintRegeneratesTheMesh) {
  Element& surface = panel.Root().Add<Element>();
  surface.SetLayout({0, 0, 10, 10});
  float size = 1;
  int calls = 0;
  const AssetRef<Texture> map(std::make_shared<Texture2D>(256, 256));
  // The generator captures size by reference, so a new value shows up in the mesh only after the
  // generator has run again.
  surface.SetMeshGenerator([&](MeshWriter& writer) {
    ++calls;
    const UiVertex v[] = {{{0, 0, 0}}, {{size, 0, 0}}, {{size, size, 0}}};
    const uint16_t i[] = {0, 1, 2};
    writer.Allocate(v, i, map);
  });
  surface.InlineStyle().padding.SetAll(Length::Px(2));
  EXPECT_EQ(surface.ContentRect(), (Rect{2, 2, 6, 6}));  // in the element's own space, where meshes are drawn
  Frame(0.016);
  ASSERT_EQ(surface.LastMesh().draws.size(), 1u);
  EXPECT_EQ(surface.LastMesh().draws[0].vertices[1].position.x, 1);
  EXPECT_EQ(surface.LastMesh().draws[0].texture, map);
  Frame(0.016);
  EXPECT_EQ(calls, 1);  // nothing changed: no repaint

  size = 4;
  // Marking twice before an update still costs one run of the generator.
  surface.MarkDirtyRepaint();
  surface.MarkDirtyRepaint();
  Frame(0.016);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(surface.LastMesh().draws[0].vertices[1].position.x, 4);

  surface.SetLayout({0, 0, 20, 20});  // a new rectangle repaints too
  Frame(0.016);
  EXPECT_EQ(calls, 3);

  LogCapture log;
  // Index 1 points past the single vertex, so the allocation is refused and logged. Replacing the
  // generator is enough to cause the repaint, and the earlier mesh does not stay behind.
  surface.SetMeshGenerator([](MeshWriter& writer) {
    const UiVertex v[] = {{{0, 0, 0}}};
    const uint16_t i[] = {0, 0, 1};
    writer.Allocate(v, i);
  });
  Frame(0.016);
  EXPECT_TRUE(surface.LastMesh().draws.empty());
  EXPECT_TRUE(log.Contains("past the 1 vertices"));
}

TEST_F(UpdateTest, ListViewRealizesOnlyVisibleRows) {
  ListView& list = panel.Root().Add<ListView>();
  list.SetLayout({0, 0, 200, 100});
  int made = 0;
  list.SetMakeItem([&] {
    ++made;
    return std::make_unique<Label>();
  });
  list.SetBindItem([](Element& row, int index) { static_cast<Label&>(row).SetText("item " + std::to_string(index)); });
  list.SetFixedItemHeight(20);
  list.SetItemCount(1000);
  // Rows can be read without running a frame: setting the count or the offset realizes them at
  // once.
  auto indices = [&] {
    std::vector<int> out;
    for (const auto& row : list.RealizedRows()) out.push_back(row.index);
    return out;
  };
  EXPECT_EQ(indices(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.Content().ChildCount(), 5u);
  EXPECT_EQ(static_cast<Label*>(list.RowElement(3))->Text(), "item 3");

  // The viewport now covers 30 to 130. Row 1 spans 20 to 40 and row 6 spans 120 to 140, so both
  // are cut by an edge but still needed.
  list.SetScrollOffset({0, 30});  // rows 1 to 6 are now (partly) visible
  EXPECT_EQ(indices(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Six rows are visible and five existed, so row 0's element was bound again and one new element
  // was made.
  EXPECT_EQ(made, 6);  // the rows that left were reused
  EXPECT_EQ(panel.Pick({10, 5})->Name(), list.RowElement(1)->Name());
  // The point 5 below the top is 35 in the content, which is inside row 1.
  EXPECT_EQ(panel.Pick({10, 5}), list.RowElement(1));

  // The content is 1000 * 20 = 20000 high, so the largest offset is 19900 and the first row is
  // 19900 / 20 = 995.
  list.SetScrollOffset({0, 1e9f});  // clamped to the end
  EXPECT_EQ(indices(), (std::vector<int>{995, 996, 997, 998, 999}));

  list.SetLayout({0, 0, 200, 40});  // a smaller viewport drops rows at the next update
  Frame(0.016);
  // The offset of 19900 still sits on a row edge, so a viewport of 40 shows exactly two rows.
  EXPECT_EQ(list.RealizedRows().size(), 2u);
  list.SetItemCount(0);
  EXPECT_TRUE(list.RealizedRows().empty());
  EXPECT_EQ(list.Content().ChildCount(), 0u);
}

}  // namespace
}  // namespace Kelvox::Platform
