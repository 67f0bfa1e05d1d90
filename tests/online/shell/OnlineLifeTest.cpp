/*
 * Checks the player's life panel: health display, death and the restart dialog, level-up effects,
 * and clean-up. World events go in through Receive, time moves through Frames followed by Tick,
 * and clicks on the dialog put restart actions into the session's shared queue. The fixture keeps
 * that queue and a list of death callbacks, so a test can see both what was asked of the server
 * and what the player was told. Events change the state at once, while the countdown and the lapse
 * of an unanswered request need a Tick after the clock has moved.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/shell/HudFixture.h"
#include "online/shell/OnlineLife.h"
#include "platform/ui/UiDriver.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Network {
namespace {

using Platform::Button;
using Platform::Label;

class OnlineLifeTest : public Testing::HudFixture {
 protected:
  OnlineLife& MakeLife(bool mobile, int32_t initialLevel = 7) {
    Build(mobile);
    player->SetPosition({3, 0, 4});
    return NewLife(initialLevel);
  }
  // Another panel on the same document.
  OnlineLife& NewLife(int32_t initialLevel = 7) {
    // The old panel must go first. Assigning over it would build the new one while the old was
    // still alive on the same elements.
    life.reset();
    OnlineLife::Player local{player, [this](bool dead) { deaths.push_back(dead); }};
    life = std::make_unique<OnlineLife>(Root(), std::move(local), *session, initialLevel);
    return *life;
  }
  // Frames of `seconds` each, the panel ticked after each.
  void Wait(double seconds, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frames(1, seconds);
      life->Tick();
    }
  }
  // The restart requests queued on the session, as town flags.
  std::vector<bool> Requests() {
    std::vector<bool> towns;
    OnlineSession::Shared::Queued<OnlineSession::Shared::Action> queued;
    while (shared->actions.TryDequeue(queued)) {
      EXPECT_EQ(queued.Command.Header, 3) << "not a restart";
      towns.push_back(queued.Command.Value == 1);
    }
    return towns;
  }
  bool Enabled(std::string_view button) { return Named<Button>(button).Enabled(); }
  const std::string& Status() { return Named<Label>("restart-status").Text(); }
  void Click(std::string_view button) { Platform::UiDriver(Root()).Click(button); }

  std::shared_ptr<OnlineSession::Shared> shared = std::make_shared<OnlineSession::Shared>();
  std::shared_ptr<OnlineSession> session = std::make_shared<OnlineSession>(shared);
  std::vector<bool> deaths;
  // Declared last and so destroyed first, while the death list its callback writes to and the
  // session it uses still exist.
  std::unique_ptr<OnlineLife> life;
};

// For an Add, only bit zero of the value decides: 1 and 3 have it set, 2 does not. Damage with
// value 1 shows that the bit means nothing for another kind. Survivors keep 150 of 200, a gauge
// target of 0.75.
TEST_F(OnlineLifeTest, DiesOnDeadOrOnAnAddWithBitZero) {
  struct Case {
    const char* name;
    WorldEvent event;
    bool dies;
  };
  const Case cases[] = {{"dead", Event(WorldKind::Dead), true},
                        {"add, value 1", Event(WorldKind::Add, 1), true},
                        {"add, value 3", Event(WorldKind::Add, 3), true},
                        {"add, value 2", Event(WorldKind::Add, 2), false},
                        {"damage", Event(WorldKind::Damage, 1), false}};
  MakeLife(true);
  for (const Case& c : cases) {
    NewLife();
    life->Receive(Event(WorldKind::MaxHealth, 200));
    life->Receive(Event(WorldKind::Health, 150));
    // Cleared after the set-up, so that only callbacks caused by the event under test are
    // compared.
    deaths.clear();
    life->Receive(c.event);
    EXPECT_EQ(life->Dead(), c.dies) << c.name;
    EXPECT_EQ(deaths, c.dies ? std::vector<bool>{true} : std::vector<bool>{}) << c.name;
    EXPECT_EQ(World::MobilePanelMotion::IsOpen(&Named("restart-dialog")), c.dies) << c.name;
    EXPECT_EQ(life->Hp(), c.dies ? 0 : 150) << c.name;
    EXPECT_FLOAT_EQ(life->Gauge()->Target(), c.dies ? 0.0f : 0.75f) << c.name;
  }
}

// Each step lands 1/8 s off a boundary, far beyond any rounding of the frame clock.
TEST_F(OnlineLifeTest, CountdownEnablesTownAtSevenAndHereAtTen) {
  MakeLife(false);
  // Some time passes before the death, so a countdown measured from the panel's creation instead
  // of from the death would be off by a quarter second.
  Wait(0.25);
  life->Receive(Event(WorldKind::Dead));
  struct Step {
    double wait;  // after the previous step
    bool here;
    bool town;
    const char* status;
  };
  // The seconds left are rounded up. At 0.5 s there are 9.5 left, shown as 10; at 6.875 s, 3.125
  // left shows 4 and town is still off; at 7.125 s, 2.875 left shows 3 and town is on. At 10.125 s
  // the text is gone and both buttons work.
  const Step steps[] = {{0.5, false, false, "Reînviere în 10 s"},  {6.375, false, false, "Reînviere în 4 s"},
                        {0.25, false, true, "Reînviere în 3 s"},   {1.0, false, true, "Reînviere în 2 s"},
                        {1.75, false, true, "Reînviere în 1 s"},   {0.25, true, true, ""}};
  double elapsed = 0;
  for (const Step& step : steps) {
    Wait(step.wait);
    elapsed += step.wait;
    EXPECT_EQ(Enabled("restart-here"), step.here) << elapsed << " s";
    EXPECT_EQ(Enabled("restart-town"), step.town) << elapsed << " s";
    EXPECT_EQ(Status(), step.status) << elapsed << " s";
  }
}

TEST_F(OnlineLifeTest, ARequestWaitsFourSecondsForAnAnswer) {
  MakeLife(false);
  life->Receive(Event(WorldKind::Dead));
  Wait(10);
  Click("restart-town");
  EXPECT_EQ(Requests(), (std::vector<bool>{true}));
  Wait(0.25);
  EXPECT_FALSE(Enabled("restart-here"));
  EXPECT_FALSE(Enabled("restart-town"));
  EXPECT_EQ(Status(), "Se așteaptă răspunsul serverului…");
  // The pending request has disabled the button, so this click must not queue a second one.
  Click("restart-town");
  EXPECT_TRUE(Requests().empty()) << "one request at a time";

  // Together with the earlier quarter second this makes 3.75 s, just short of the limit; the next
  // half second brings it to 4.25 s.
  Wait(3.5);
  EXPECT_TRUE(life->Waiting());
  Wait(0.5);
  EXPECT_FALSE(life->Waiting()) << "lapsed after 4 s";
  EXPECT_TRUE(Enabled("restart-here"));
  EXPECT_TRUE(Enabled("restart-town"));
  EXPECT_EQ(Status(), "");

  Click("restart-here");
  EXPECT_EQ(Requests(), (std::vector<bool>{false}));
  WorldEvent notice = Event(WorldKind::Chat);
  notice.Type = 0;
  notice.Text = "ignored";
  life->Receive(notice);
  EXPECT_TRUE(life->Waiting()) << "only chat type 1 answers";
  WorldEvent answer = notice;
  answer.Type = OnlineLife::AnswerChatType;
  answer.Text = "<b>Nu poți reînvia aici.</b>";
  life->Receive(answer);
  EXPECT_FALSE(life->Waiting());
  // One more tick, to prove that the regular status update does not wipe the server's answer.
  Wait(0.25);
  EXPECT_EQ(Status(), "<b>Nu poți reînvia aici.</b>") << "the server's answer stays";
  EXPECT_FALSE(Named<Label>("restart-status").RichText()) << "a server text is never markup";
  EXPECT_TRUE(Enabled("restart-here"));

  life->Receive(Event(WorldKind::Revived));
  EXPECT_FALSE(life->Dead());
  EXPECT_EQ(deaths, (std::vector<bool>{true, false}));
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(World::MobilePanelMotion::IsOpen(&Named("restart-dialog")));
  // The dialog is closed and the player alive, so a click that still reaches the button must queue
  // nothing.
  Click("restart-here");
  EXPECT_TRUE(Requests().empty()) << "no restart while alive";
}

// The first level received only sets the baseline: 9 plays nothing although the panel began at 7.
// After that each level is compared with the one before it and not with the highest seen, so 6
// plays again after the drop to 4.
TEST_F(OnlineLifeTest, OnlyALaterHigherLevelPlaysTheLevelUpEffect) {
  MakeLife(true, 7);
  EXPECT_EQ(Named<Label>("touch-player-level").Text(), "7");
  struct Step {
    int32_t level;
    size_t plays;
  };
  const Step steps[] = {{9, 0}, {9, 0}, {10, 1}, {4, 1}, {6, 2}};
  for (const Step& step : steps) {
    life->Receive(Event(WorldKind::Level, step.level));
    EXPECT_EQ(Plays("Audio/u2"), step.plays) << "level " << step.level;
    EXPECT_EQ(Named<Label>("touch-player-level").Text(), std::to_string(step.level));
  }
  // The effect sounds where the player stands, at the position MakeLife set.
  EXPECT_EQ(Audio().Journal().back().position, (Platform::Vec3{3, 0, 4}));

  WorldEvent point = Event(WorldKind::PointEffect);
  point.Text = "SKILLUP";
  life->Receive(point);
  EXPECT_EQ(Plays("Audio/d1"), 1u);
}

TEST_F(OnlineLifeTest, DesktopBarAndNumbers) {
  MakeLife(false);
  EXPECT_EQ(life->Gauge(), nullptr);
  struct Case {
    int32_t hp;
    int32_t maximum;
    float percent;
    const char* numbers;
  };
  // Only the bar is clamped: 300 of 200 fills 100 percent and -5 fills none, while the text shows
  // the amounts as received. With a maximum of 0 or below there is no ratio, so the bar is empty
  // and the text blank.
  const Case cases[] = {{50, 200, 25, "50 / 200"}, {300, 200, 100, "300 / 200"}, {-5, 200, 0, "-5 / 200"},
                        {10, 0, 0, ""},            {10, -1, 0, ""}};
  for (const Case& c : cases) {
    life->Receive(Event(WorldKind::MaxHealth, c.maximum));
    life->Receive(Event(WorldKind::Health, c.hp));
    EXPECT_FLOAT_EQ(WidthPercent(Named("player-hp-fill")), c.percent) << c.hp << " of " << c.maximum;
    EXPECT_EQ(Named<Label>("player-hp-number").Text(), c.numbers) << c.hp << " of " << c.maximum;
  }
}

TEST_F(OnlineLifeTest, DisposeRestoresTheBarAndLeavesDeath) {
  MakeLife(true);
  EXPECT_TRUE(Named("player-health").Displayed());
  life->Receive(Event(WorldKind::Dead));
  Wait(10);
  life->Dispose();
  // The fill has to return to its place between its two neighbours, not merely to the same parent.
  EXPECT_EQ(ChildNames("player-hp-bar"), (std::vector<std::string>{"hp-before", "player-hp-fill", "hp-after"}));
  EXPECT_FALSE(life->Dead());
  EXPECT_EQ(deaths, (std::vector<bool>{true, false}));
  EXPECT_FALSE(World::MobilePanelMotion::IsOpen(&Named("restart-dialog")));
  EXPECT_FALSE(Named("player-health").Displayed());

  life.reset();
  // Enabled by hand, because a disabled button would swallow the click and hide a handler that was
  // left behind.
  Named<Button>("restart-here").SetEnabled(true);
  Click("restart-here");
  Click("restart-town");
  EXPECT_TRUE(Requests().empty()) << "the buttons were unhooked";
  EXPECT_EQ(deaths.size(), 2u);
}

// The document has none of the HUD's elements, and the player argument is empty too, without a
// callback. The eight warnings come from construction; the events and the tick after it must add
// none, and the dead state still has to be tracked without a dialog to show it.
TEST_F(OnlineLifeTest, MissingElementsAreReportedOnceEachAndLeftOut) {
  StartAudio(HudAudio());
  document = &Scenes().CreateObject("HUD").AddComponent<Platform::UiDocument>();
  Root().AddClass(World::MobilePanelMotion::MobileModeClass);
  const size_t before = Warnings();
  OnlineLife bare(Root(), {}, *session, 3);
  EXPECT_EQ(Warnings(), before + 8);
  bare.Receive(Event(WorldKind::MaxHealth, 100));
  bare.Receive(Event(WorldKind::Dead));
  bare.Receive(Event(WorldKind::Level, 4));
  // Eleven seconds pass the end of the countdown, so the tick also runs the step that would enable
  // the buttons.
  Frames(1, 11);
  bare.Tick();
  EXPECT_TRUE(bare.Dead());
  EXPECT_FALSE(bare.Blocks(Root()));
  EXPECT_EQ(Warnings(), before + 8);
}

}  // namespace
}  // namespace Kelvox::Network
