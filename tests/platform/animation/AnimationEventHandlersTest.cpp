/*
 * Binds handlers to event names, sends events and compares the order in which the handlers were
 * heard with the count that Send returns. The first test checks that similar names are kept apart;
 * the second changes the bindings from inside running handlers, including a nested send. Handlers
 * write to a local list, which is cleared between sends so that each comparison covers one step.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/animation/AnimationEvent.h"
#include "platform/animation/AnimationEventHandlers.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform::Testing {
namespace {

AnimationEvent Named(std::string function) {
  AnimationEvent event;
  event.definition.function = std::move(function);
  return event;
}

// Names chosen to share what a cheap key looks at: lengths, first and last bytes, prefixes, and long names equal
// but for their middle.
const std::vector<std::string> kNames = {
    "",
    "a",
    "b",
    "ab",
    "ba",
    "abc",
    "abd",
    "Step",
    "Steps",
    "Stop",
    std::string("Tick\0Tock", 9),
    "TickXTock",
    "StrikeSa",
    "StrikeSample",
    "FinishStrike",
    "SwordSwingFinished",
    "SwordSwangFinished",
    "SwordSwingSwingFinished",
    "SwordSwingSwangFinished",
    "0123456789abcdef",
    "0123456789abcdeF",
    "0123456789Abcdef",
};

TEST(AnimationEventHandlersTest, AnEventReachesExactlyTheHandlersOfItsName) {
  // Bound twice each, interleaved, so order within a name is checked across the others.
  const std::vector<std::string>& names = kNames;
  AnimationEventHandlers handlers;
  std::vector<std::string> heard;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) {
      // The name and round are captured by value because both loop variables are gone by the time
      // Send runs the handler.
      handlers.Add(name, [&heard, name, round](const AnimationEvent& event) {
        EXPECT_EQ(event.Function(), name);
        heard.push_back(name + "#" + std::to_string(round));
      });
    }
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    heard.clear();
    EXPECT_EQ(handlers.Send(Named(name), "Model"), 2u);
    EXPECT_EQ(heard, (std::vector<std::string>{name + "#0", name + "#1"}));
  }
  heard.clear();
  // Has the length, first and last letters of the bound SwordSwingFinished and SwordSwangFinished
  // and differs from them in one middle letter, so only a full comparison of the names tells it
  // apart.
  EXPECT_EQ(handlers.Send(Named("SwordSwungFinished"), "Model"), 0u);
  EXPECT_EQ(handlers.Send(Named("c"), "Model"), 0u);
  EXPECT_TRUE(heard.empty());
}

TEST(AnimationEventHandlersTest, HandlersMayUnbindAndBindDuringASendAtAnyDepth) {
  LogCapture log;
  AnimationEventHandlers handlers;
  std::vector<std::string> heard;
  // The ids are declared before the handlers that use them and captured by reference: Add returns
  // each id only after its lambda has been built, and the handlers read it when they run.
  uint64_t self = 0;
  uint64_t later = 0;
  uint64_t inner = 0;
  int depth = 0;
  // Removes itself while it is running, removes a handler further down the list that has not had
  // its turn, and adds one that must wait for the next event.
  self = handlers.Add("Hit", [&](const AnimationEvent&) {
    heard.push_back("self");
    handlers.Remove(self);
    handlers.Remove(later);
    handlers.Add("Hit", [&](const AnimationEvent&) { heard.push_back("added"); });
  });
  handlers.Add("Hit", [&](const AnimationEvent&) {
    heard.push_back("nest");
    // Only the first Hit takes this branch. On the second the Inner handler is already gone, and
    // the expected count of 1 would fail.
    if (depth++ == 0) {
      EXPECT_EQ(handlers.Send(Named("Inner"), "Model"), 1u);
      handlers.Remove(inner);
      EXPECT_EQ(handlers.Send(Named("Inner"), "Model"), 0u) << "removed inside a nested send";
      // Enough new names to rebuild the index while the outer send is still walking its handlers.
      for (int i = 0; i < 40; ++i) {
        handlers.Add("New" + std::to_string(i), [&heard, i](const AnimationEvent&) {
          heard.push_back("new" + std::to_string(i));
        });
      }
    }
  });
  later = handlers.Add("Hit", [&](const AnimationEvent&) { heard.push_back("later"); });
  inner = handlers.Add("Inner", [&](const AnimationEvent&) { heard.push_back("inner"); });
  handlers.Add("Hit", [&](const AnimationEvent&) { throw std::runtime_error("broken"); });

  // The three are self, nest and the throwing handler: one that throws is still counted. The
  // removed "later" and the newly added handler are not.
  EXPECT_EQ(handlers.Send(Named("Hit"), "Model"), 3u);
  EXPECT_EQ(heard, (std::vector<std::string>{"self", "nest", "inner"}))
      << "an unbound handler does not run, one bound meanwhile waits for the next event";
  EXPECT_TRUE(log.Contains("Animation event Hit on Model failed: broken"));

  heard.clear();
  // Again three, but now nest, the throwing handler and "added", which runs last because it was
  // bound last.
  EXPECT_EQ(handlers.Send(Named("Hit"), "Model"), 3u);
  EXPECT_EQ(heard, (std::vector<std::string>{"nest", "added"}));
  EXPECT_EQ(handlers.Send(Named("Inner"), "Model"), 0u);
  // One of the names added during the outer send is found afterwards, so bindings made at that
  // moment are kept.
  EXPECT_EQ(handlers.Send(Named("New37"), "Model"), 1u);
  EXPECT_EQ(heard.back(), "new37");
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
