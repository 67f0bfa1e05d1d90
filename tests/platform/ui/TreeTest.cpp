/*
 * Exercises changes to the element tree: adopting, reordering, removing and clearing, along with
 * what hangs on an element while that happens. The tests build small trees under a panel's root
 * and compare child order, parents and lookups after each change. Several look at state that a
 * change must let go of, such as pointer capture, focus, subscriptions and weak references. The
 * last one changes the tree from inside an event handler, where elements go away while their own
 * dispatch is running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"

namespace Kelvox::Platform {
namespace {

// Reads the logical children, so for a scroll view this lists what its content holds, not the
// content element itself.
std::vector<std::string> Names(const Element& parent) {
  std::vector<std::string> names;
  for (const Element* child : parent.Children()) names.push_back(child->Name());
  return names;
}

TEST(TreeTest, AdoptMovesAndRefusesItsOwnSubtree) {
  Panel panel;
  Element& a = panel.Root().Add<Element>("a");
  Element& b = a.Add<Element>("b");
  Element& c = b.Add<Element>("c");
  Element& d = panel.Root().Add<Element>("d");

  // Adopting b into itself or taking its ancestor a would close a cycle, so both throw before the
  // tree is touched.
  for (Element* bad : {&a, &b}) {
    try {
      b.Adopt(*bad);
      ADD_FAILURE() << bad->Name();
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Argument);
      EXPECT_NE(std::string(error.what()).find("own subtree"), std::string::npos);
    }
  }
  EXPECT_THROW(c.Adopt(panel.Root()), Error);  // the root has no parent to leave
  EXPECT_EQ(c.Parent(), &b);

  d.Adopt(c);
  EXPECT_EQ(c.Parent(), &d);
  EXPECT_TRUE(b.Children().empty());
  d.Add<Element>("e");
  // The index counts places once c has been taken out: [c, e] becomes [e], and place 1 is then
  // after e.
  d.Adopt(c, 1);  // within the same parent: reordered
  EXPECT_EQ(Names(d), (std::vector<std::string>{"e", "c"}));
  d.Adopt(b, 0);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"b", "e", "c"}));
}

TEST(TreeTest, MovingToAnotherPanelGivesUpCaptureAndFocus) {
  Panel first;
  Panel second;
  Element& window = first.Root().Add<Element>("window");
  Element& handle = window.Add<Element>("handle");
  int outs = 0;
  Subscription hook = handle.On<PointerCaptureOutEvent>([&](PointerCaptureOutEvent&) { ++outs; });
  handle.CapturePointer(1);
  handle.Focus();
  ASSERT_EQ(first.Focused(), &handle);
  // The capture and the focus belong to handle, not to the adopted window, so the move has to
  // release them for the whole subtree.
  second.Root().Adopt(window);
  EXPECT_EQ(outs, 1);
  EXPECT_EQ(first.Focused(), nullptr);
  EXPECT_EQ(first.CaptureOf(1), nullptr);
  EXPECT_EQ(handle.GetPanel(), &second);
}

TEST(TreeTest, FrontBackFindAndQuery) {
  Panel panel;
  Element& list = panel.Root().Add<Element>("list");
  // The constructor argument is the label's text; lookups go by name, which has to be set
  // separately.
  for (const char* name : {"one", "two", "three"}) list.Add<Label>(name).SetName(name);
  list.Find<Label>("two")->BringToFront();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"one", "three", "two"}));
  list.Find("two")->SendToBack();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"two", "one", "three"}));
  EXPECT_EQ(panel.Root().Find<ScrollView>("two"), nullptr);  // right name, wrong type
  EXPECT_EQ(panel.Root().Find("list"), &list);
  EXPECT_EQ(panel.Root().Query<Label>().size(), 3u);
  list.Insert(std::make_unique<Label>("zero"), 0).SetName("zero");
  EXPECT_EQ(Names(list).front(), "zero");
}

TEST(TreeTest, ScrollViewChildrenAreItsContents) {
  Panel panel;
  ScrollView& scroll = panel.Root().Add<ScrollView>();
  Element& row = scroll.Add<Element>("row");
  EXPECT_EQ(row.Parent(), &scroll.Content());
  EXPECT_EQ(scroll.Find("scroll-view-content"), &scroll.Content());
  EXPECT_EQ(Names(scroll), std::vector<std::string>{"row"});
  scroll.SetLayout({0, 0, 100, 50});
  row.SetLayout({0, 0, 100, 200});
  // The content is 200 high in a viewport of 50, which leaves 150 to scroll; the expected offset
  // holds while two steps fit in that.
  panel.SendWheel({10, 10}, {0, 2});  // two steps down, from the row up to the scroll view
  EXPECT_EQ(scroll.ScrollOffset(), (Vec2{0, 2 * ScrollView::WheelStep}));
  scroll.Clear();
  EXPECT_TRUE(scroll.Children().empty());
  EXPECT_EQ(scroll.PhysicalChildren().size(), 1u);  // the content itself stays
}

TEST(TreeTest, SideDataAndRefsLiveAsLongAsTheElement) {
  struct Motion {
    bool shown = false;
  };
  Panel panel;
  Element& window = panel.Root().Add<Element>();
  window.SideData<Motion>().shown = true;
  EXPECT_TRUE(window.SideData<Motion>().shown);
  // The reference does not keep the element alive; it turns false once the element is destroyed.
  Ref<Element> ref(&window);
  int handled = 0;
  Subscription hook = window.On<ClickEvent>([&](ClickEvent&) { ++handled; });
  window.RemoveFromHierarchy();  // no dispatch running: destroyed at once
  EXPECT_FALSE(ref);
  hook.Reset();  // outlived its element: inert
  EXPECT_EQ(handled, 0);
}

TEST(TreeTest, ClearInsideADispatchIsSafe) {
  Panel panel;
  Element& list = panel.Root().Add<Element>("list");
  std::vector<Ref<Element>> rows;
  for (int i = 0; i < 5; ++i) rows.emplace_back(&list.Add<Element>());
  int clicks = 0;
  Subscription clearing = rows[2]->On<ClickEvent>([&](ClickEvent&) {
    ++clicks;
    // This destroys the row whose handler is running, along with its siblings, so the dispatch
    // must survive losing its own target.
    list.Clear();
  });
  Subscription after = list.On<ClickEvent>([&](ClickEvent&) { ++clicks; });
  ClickEvent click;
  rows[2]->Send(click);
  EXPECT_EQ(clicks, 2);  // the list itself was not removed, so it still gets the bubbling click
  for (const auto& row : rows) EXPECT_FALSE(row);
  EXPECT_TRUE(list.Children().empty());
}

}  // namespace
}  // namespace Kelvox::Platform
