/*
 * Checks how a panel routes events: the way down to the target and back up, stopping, picking,
 * clicks, capture, hover and focus. Three nested elements carry handlers that log their labels, so
 * most tests compare the exact sequence of calls. Some send an event straight to an element;
 * others send pointer input to the panel, which picks the element from the layout rectangles.
 * Handlers that remove elements, drop subscriptions or destroy the panel during a dispatch are
 * covered as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"

namespace Kelvox::Platform {
namespace {

// outer > middle > target under the panel root, each with two handlers per phase that log themselves.
class DispatchTest : public ::testing::Test {
 protected:
  // Tells the handler whose label equals stopAt which of the two stop calls to make.
  enum class Stop { None, Propagation, Immediate };

  DispatchTest() {
    outer.SetLayout({0, 0, 300, 300});
    middle.SetLayout({0, 0, 200, 200});
    target.SetLayout({0, 0, 100, 100});
    // Hooks are added here in a fixed order, so handlers that a test adds later run after these
    // within the same element and phase.
    for (Element* e : {&outer, &middle, &target}) {
      for (const char* tag : {"T1", "T2"}) Hook(*e, tag, Phase::TrickleDown);
      for (const char* tag : {"B1", "B2"}) Hook(*e, tag, Phase::BubbleUp);
    }
  }

  void Hook(Element& e, const std::string& tag, Phase phase) {
    const std::string label = e.Name() + ":" + tag;
    hooks += e.On<ClickEvent>(
        [this, label](ClickEvent& event) {
          // Logged before the stop is applied, so the handler that stops is itself part of the
          // expected list.
          log.push_back(label);
          if (label != stopAt) return;
          if (stop == Stop::Propagation) event.StopPropagation();
          if (stop == Stop::Immediate) event.StopImmediatePropagation();
        },
        phase);
  }

  Panel panel;
  // Each element is created inside the one before, so these members must keep their order after
  // the panel.
  Element& outer = panel.Root().Add<Element>("outer");
  Element& middle = outer.Add<Element>("middle");
  Element& target = middle.Add<Element>("target");
  Subscriptions hooks;
  std::vector<std::string> log;
  std::string stopAt;
  Stop stop = Stop::None;
};

TEST_F(DispatchTest, TrickleTargetBubbleOrderAndBothStops) {
  struct Case {
    const char* stopAt;
    Stop stop;
    const char* disabled;
    std::vector<std::string> expected;
  };
  // The full walk has twelve entries, and the stopped cases are prefixes of it: 6 ends at
  // target:T2, 8 at target:B2, 9 at middle:B1 and 10 at middle:B2.
  const std::vector<std::string> all = {"outer:T1",  "outer:T2",  "middle:T1", "middle:T2", "target:T1", "target:T2",
                                        "target:B1", "target:B2", "middle:B1", "middle:B2", "outer:B1",  "outer:B2"};
  const Case cases[] = {
      {"", Stop::None, "", all},
      {"middle:T1", Stop::Propagation, "", {"outer:T1", "outer:T2", "middle:T1", "middle:T2"}},
      {"middle:T1", Stop::Immediate, "", {"outer:T1", "outer:T2", "middle:T1"}},
      // Stopping at the target still runs the target's bubble-up handlers: the walk ends after the element.
      {"target:T2", Stop::Propagation, "", {all.begin(), all.begin() + 8}},
      {"target:T2", Stop::Immediate, "", {all.begin(), all.begin() + 6}},
      {"middle:B1", Stop::Propagation, "", {all.begin(), all.begin() + 10}},
      {"middle:B1", Stop::Immediate, "", {all.begin(), all.begin() + 9}},
      // A disabled element's handlers do not run, nor those below it (disabled in the hierarchy).
      {"", Stop::None, "middle", {"outer:T1", "outer:T2", "outer:B1", "outer:B2"}},
      {"", Stop::None, "target", {"outer:T1", "outer:T2", "middle:T1", "middle:T2", "middle:B1", "middle:B2",
                                  "outer:B1", "outer:B2"}},
  };
  for (const Case& c : cases) {
    log.clear();
    stopAt = c.stopAt;
    stop = c.stop;
    // Sets all three in every case, which also enables what the case before had disabled.
    for (Element* e : {&outer, &middle, &target}) e->SetEnabled(e->Name() != c.disabled);
    ClickEvent click;
    // Sent straight to the target, so layout and picking play no part.
    target.Send(click);
    EXPECT_EQ(log, c.expected) << "stop at '" << c.stopAt << "', disabled '" << c.disabled << "'";
  }
}

TEST_F(DispatchTest, PointerDispatchTargetsThePickedElementAndLocalPositionsFollowTheHandler) {
  std::vector<Vec2> locals;
  hooks += middle.On<PointerDownEvent>([&](PointerDownEvent& e) {
    EXPECT_EQ(e.target, &target);
    EXPECT_EQ(e.currentTarget, &middle);
    locals.push_back(e.localPosition);
  });
  // Covers x 20 to 70 and y 30 to 80, so the point (40, 50) picks the target. Measured from the
  // target's own corner it would be (20, 20).
  target.SetLayout({20, 30, 50, 50});
  PointerEvent down;
  down.position = {40, 50};
  panel.SendPointer(PointerEventType::Down, down);
  // Asserted, not just expected, because the next line indexes the vector.
  ASSERT_EQ(locals.size(), 1u);
  EXPECT_EQ(locals[0], (Vec2{40, 50}));  // middle sits at the origin
}

TEST_F(DispatchTest, ClickNeedsDownAndUpOnTheSameElement) {
  Element& other = panel.Root().Add<Element>("other");
  // Lies to the right of the three nested elements, so a press at x 550 can't pick any of them.
  other.SetLayout({500, 0, 100, 100});
  Element& icon = target.Add<Element>("icon");
  icon.SetLayout({10, 10, 20, 20});
  int clicks = 0;
  hooks += target.On<ClickEvent>([&](ClickEvent&) { ++clicks; });
  auto press = [&](PointerEventType type, Vec2 at, int button = 0) {
    PointerEvent e;
    e.position = at;
    e.button = button;
    panel.SendPointer(type, e);
  };

  press(PointerEventType::Down, {50, 50});
  press(PointerEventType::Up, {50, 50});
  EXPECT_EQ(clicks, 1);

  press(PointerEventType::Down, {50, 50});
  // (15, 15) lies in the icon, which spans 10 to 30 both ways. The release picks the child, yet
  // the target still gets its click.
  press(PointerEventType::Up, {15, 15});  // released on its child: still a click
  EXPECT_EQ(clicks, 2);

  press(PointerEventType::Down, {50, 50});
  press(PointerEventType::Up, {550, 50});  // released elsewhere
  press(PointerEventType::Down, {550, 50});
  press(PointerEventType::Up, {50, 50});  // pressed elsewhere
  press(PointerEventType::Down, {50, 50}, 1);
  press(PointerEventType::Up, {50, 50}, 1);  // not the primary button
  EXPECT_EQ(clicks, 2);

  target.SetEnabled(false);  // a disabled element is still picked, but its handlers do not run
  press(PointerEventType::Down, {50, 50});
  press(PointerEventType::Up, {50, 50});
  EXPECT_EQ(clicks, 2);
}

TEST_F(DispatchTest, CaptureRedirectsAndLosingItSendsCaptureOut) {
  Element& other = panel.Root().Add<Element>("other");
  other.SetLayout({500, 0, 100, 100});
  std::vector<std::string> seen;
  hooks += target.On<PointerMoveEvent>([&](PointerMoveEvent& e) { seen.push_back("move@" + e.target->Name()); });
  hooks += other.On<PointerMoveEvent>([&](PointerMoveEvent&) { seen.push_back("other"); });
  hooks += target.On<PointerCaptureOutEvent>([&](PointerCaptureOutEvent& e) {
    seen.push_back("out " + std::to_string(e.pointerId));
  });
  PointerEvent move;
  move.pointerId = 3;
  // Over the other element, so without a capture the move would go there, as it does for pointer
  // 4.
  move.position = {550, 50};

  target.CapturePointer(3);
  EXPECT_TRUE(target.HasPointerCapture(3));
  panel.SendPointer(PointerEventType::Move, move);
  move.pointerId = 4;  // another pointer is not captured
  panel.SendPointer(PointerEventType::Move, move);
  EXPECT_EQ(seen, (std::vector<std::string>{"move@target", "other"}));

  seen.clear();
  target.ReleasePointer(3);
  target.ReleasePointer(3);  // not held any more: nothing
  target.CapturePointer(3);
  middle.CapturePointer(3);  // another element takes it
  // Takes the pointer back from middle, which has no capture-out handler here, so that loss isn't
  // recorded.
  target.CapturePointer(3);
  target.RemoveFromHierarchy();  // removal loses it too
  // The three losses are the release, the takeover by middle and the removal; the second release
  // adds nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"out 3", "out 3", "out 3"}));
  EXPECT_EQ(panel.CaptureOf(3), nullptr);
}

TEST_F(DispatchTest, RemovedElementsGetNoFurtherHandlersAndDieAfterTheDispatch) {
  // Added after the fixture's own handlers, so it runs after target:B2. The way up then skips the
  // detached middle and goes on with outer.
  hooks += target.On<ClickEvent>([&](ClickEvent&) {
    log.push_back("remover");
    middle.RemoveFromHierarchy();
    // Still alive while the dispatch unwinds, though detached.
    EXPECT_EQ(target.Name(), "target");
    EXPECT_EQ(target.GetPanel(), nullptr);
  });
  // Turns false when the element dies. After the dispatch the fixture's references to middle and
  // target must not be used.
  Ref<Element> watch(&target);
  ClickEvent click;
  target.Send(click);
  EXPECT_EQ(log, (std::vector<std::string>{"outer:T1", "outer:T2", "middle:T1", "middle:T2", "target:T1", "target:T2",
                                           "target:B1", "target:B2", "remover", "outer:B1", "outer:B2"}));
  EXPECT_FALSE(watch);
  EXPECT_EQ(outer.ChildCount(), 0u);
}

TEST_F(DispatchTest, HandlerDroppedDuringDispatchIsNotCalledLaterInIt) {
  // Declared before the first handler, which resets it through a reference although it is assigned
  // only later.
  Subscription second;
  hooks += target.On<ClickEvent>([&](ClickEvent&) {
    log.push_back("first");
    second.Reset();
  });
  second = target.On<ClickEvent>([&](ClickEvent&) { log.push_back("second"); });
  ClickEvent click;
  target.Send(click);
  // Counts single labels because the log also holds the fixture's entries.
  EXPECT_EQ(std::count(log.begin(), log.end(), "second"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "first"), 1);
}

TEST_F(DispatchTest, HoverSendsLeaveAndEnterAlongTheChangedChain) {
  Element& sibling = outer.Add<Element>("sibling");
  // Inside outer but beyond middle's right edge at 200, so the two hover chains share outer.
  sibling.SetLayout({250, 0, 50, 50});
  for (Element* e : {&outer, &middle, &target, &sibling}) {
    hooks += e->On<PointerEnterEvent>([this, e](PointerEnterEvent&) { log.push_back("enter " + e->Name()); });
    hooks += e->On<PointerLeaveEvent>([this, e](PointerLeaveEvent&) { log.push_back("leave " + e->Name()); });
  }
  PointerEvent move;
  move.position = {50, 50};
  panel.SendPointer(PointerEventType::Move, move);
  EXPECT_EQ(log, (std::vector<std::string>{"enter outer", "enter middle", "enter target"}));
  log.clear();
  move.position = {260, 10};
  panel.SendPointer(PointerEventType::Move, move);
  // Leaves run from the inside out and enters from the outside in. Outer is in both chains, so it
  // gets neither.
  EXPECT_EQ(log, (std::vector<std::string>{"leave target", "leave middle", "enter sibling"}));
  log.clear();
  // Forgetting the pointer empties the whole chain, so now outer is left too.
  panel.ForgetPointer(0);
  EXPECT_EQ(log, (std::vector<std::string>{"leave sibling", "leave outer"}));
}

TEST(PanelLifetimeTest, HandlerMayDestroyItsOwnPanel) {
  auto panel = std::make_unique<Panel>();
  Button& button = panel->Root().Add<Button>("close");
  button.SetLayout({0, 0, 100, 40});
  int after = 0;
  // Runs deep inside SendPointer, so the panel goes away while its own dispatch is still on the
  // stack.
  Subscription close = button.OnClick([&] { panel.reset(); });
  Subscription later = button.On<ClickEvent>([&](ClickEvent&) { ++after; });
  Subscription parent = panel->Root().On<ClickEvent>([&](ClickEvent&) { ++after; });
  PointerEvent e;
  e.position = {10, 10};
  panel->SendPointer(PointerEventType::Down, e);
  panel->SendPointer(PointerEventType::Up, e);
  EXPECT_EQ(panel, nullptr);
  // Neither the button's second handler nor the one on the root may run once the panel is gone.
  EXPECT_EQ(after, 0);
  close.Reset();  // handles outliving their source are inert
  later.Reset();
}

TEST_F(DispatchTest, PrimaryPressFocusesTheNearestFocusableAndKeysGoThere) {
  Button& button = target.Add<Button>();
  button.SetName("button");
  // Placed at the target's origin, so (10, 10) presses the button and (80, 80) only the target.
  button.SetLayout({0, 0, 50, 50});
  std::vector<std::string> keys;
  hooks += button.On<KeyDownEvent>([&](KeyDownEvent& e) { keys.push_back("button " + std::string(KeyControlName(e.key))); });
  // Key events bubble, so the root also sees a key sent to the button, with the button as its
  // target.
  hooks += panel.Root().On<KeyDownEvent>([&](KeyDownEvent& e) { keys.push_back("root " + e.target->Name()); });
  PointerEvent press;
  press.position = {10, 10};
  panel.SendPointer(PointerEventType::Down, press);
  EXPECT_EQ(panel.Focused(), &button);
  panel.SendKey(Key::Q);

  press.position = {80, 80};  // on the target, which does not take focus: the focus goes away
  panel.SendPointer(PointerEventType::Down, press);
  EXPECT_EQ(panel.Focused(), nullptr);
  panel.SendKey(Key::Q);
  // The first Q gives two entries, from the button and then the root. The second has no focused
  // element to go to and is sent to the root itself.
  EXPECT_EQ(keys, (std::vector<std::string>{"button q", "root button", "root root"}));
}

}  // namespace
}  // namespace Kelvox::Platform
