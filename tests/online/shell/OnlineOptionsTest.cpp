/*
 * Checks the options panel's potion thresholds, its block mode command and the showing of its
 * window. A test makes the panel over a bare document, a session and a player in a running scene,
 * then calls it directly and reads the state back. Calls build on one another within a test, so
 * the order of the cases matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "online/shell/OnlineOptions.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Element.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSession.h"
#include "world/WarriorPlayer.h"

namespace Kelvox::Network {
namespace {

class OnlineOptionsTest : public Platform::Testing::RuntimeFixture {
 protected:
  // The runtime has to be started before the scene manager can create the player, which the scene
  // then owns; the fixture keeps only a pointer.
  OnlineOptionsTest() {
    Start();
    player = &Get<Platform::SceneManager>().CreateObject("Player").AddComponent<World::WarriorPlayer>();
  }
  // Returned as a temporary, so the panel is built right in the caller's variable and never
  // changes address.
  OnlineOptions MakeOptions() { return OnlineOptions(document, session, *player); }

  Platform::Element document{"document"};
  OnlineSession session{std::make_shared<OnlineSession::Shared>()};
  World::WarriorPlayer* player = nullptr;
};

TEST_F(OnlineOptionsTest, PotionThresholdsAreKeptInRangeAndAnswerOnlyWhileOn) {
  OnlineOptions options = MakeOptions();
  EXPECT_EQ(options.PotionThreshold(false), 0) << "both off at first start";
  EXPECT_EQ(options.PotionThreshold(true), 0);
  EXPECT_FALSE(options.AutoLootEnabled());
  const struct {
    bool mana;
    bool on;
    int32_t set;
    // While on, the value is held between 1 and 99: 150 becomes 99 and 0 becomes 1. An answer of 0
    // is thereby left to mean off, as in the last case, where the 35 is not reported.
    int32_t answered;
  } cases[] = {{false, true, 50, 50}, {false, true, 150, 99}, {true, true, 0, 1}, {true, false, 35, 0}};
  for (const auto& c : cases) {
    options.SetAutoPotion(c.mana, c.on, c.set);
    EXPECT_EQ(options.PotionThreshold(c.mana), c.answered) << c.set;
  }
}

TEST_F(OnlineOptionsTest, EveryBlockModeCommandIsTakenAndOnlyAMaskInRangeReplacesTheHeldOne) {
  OnlineOptions options = MakeOptions();
  const struct {
    const char* text;
    bool taken;
    // The mask held after each command. Until a valid one arrives there is none, which differs
    // from a mask of 0. Bad values such as 256, -1 or 5x are still taken as commands but leave the
    // 5 in place.
    std::optional<int32_t> mask;
  } cases[] = {
      {"setblockmode abc", true, std::nullopt}, {"setblockmode 5", true, 5},
      {"setblockmode 256", true, 5},            {"setblockmode -1", true, 5},
      {"setblockmode 5x", true, 5},             {"setblockmode 0", true, 0},
      {"setblockmode", false, 0},               {"horse_state 1 2 3", false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(options.Command(c.text), c.taken) << c.text;
    EXPECT_EQ(options.BlockMode(), c.mask) << c.text;
  }
}

TEST_F(OnlineOptionsTest, TheWindowShowsFromTogglesAndThePotionShortcutUntilDisposed) {
  OnlineOptions options = MakeOptions();
  EXPECT_FALSE(options.Showing());
  options.Toggle();
  EXPECT_TRUE(options.Showing());
  options.Toggle();
  EXPECT_FALSE(options.Showing());
  options.OpenPotions();
  // Called twice on purpose: the shortcut opens the window and, unlike Toggle, does not close one
  // already open.
  options.OpenPotions();
  EXPECT_TRUE(options.Showing());
  options.Dispose();
  EXPECT_FALSE(options.Showing());
}

}  // namespace
}  // namespace Kelvox::Network
