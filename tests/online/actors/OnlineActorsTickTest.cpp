/*
 * Moves time forward and checks what the tick makes of it: positions along a run, the clip that
 * fits the actor's state, and label placement. A position is interpolated between the run's ends
 * in x and z, with its height taken from the ground or, where there is none, from the straight
 * line. Labels need a main camera and a panel: without the camera the tick leaves the actors
 * alone, and without a panel it hides the labels. The ticks must come after the events and camera
 * changes they are to show.
 */
#include "online/actors/ActorsFixture.h"
#include "platform/app/Screen.h"
#include "platform/ui/Panel.h"

namespace Kelvox::Network::Testing {
namespace {

class OnlineActorsTickTest : public ActorsFixture {
 protected:
  OnlineActorsTickTest() { Build(); }
};

TEST_F(OnlineActorsTickTest, PositionsFollowTheGroundWhereThereIsSomeAndTheLineWhereThereIsNone) {
  // Over the bump: from x 64 to 192 along z 128, 4 s at the server's word.
  OnlineActors::Actor& wolf = Added(1, Wolf, 0, 64, 128);
  // 128 in 4 s is 32 a second, so the checks fall at x 96, 128, 160 and 192, the second of them on
  // top of the bump.
  actors->Receive(MoveEvent(1, 192, 128, 0, 4000));
  for (int quarter = 1; quarter <= 4; ++quarter) {
    Run(1);
    const float x = 64 + 32.0f * static_cast<float>(quarter);
    SCOPED_TRACE(quarter);
    EXPECT_NEAR(wolf.Object->Position().x, x, 1e-3);
    EXPECT_NEAR(wolf.Object->Position().y, HeightAt(x, 128), 1e-4);
  }
  EXPECT_NEAR(HeightAt(128, 128), 10, 1e-4) << "the line between the ends would say 0 here";
  EXPECT_EQ(wolf.End, 0) << "arrived";

  // Across the gap from the bump's edge (height 0) to the flat sector (height 2): 12 s at most.
  OnlineActors::Actor& ghost = Added(2, Ghost, 1, 250, 10);
  actors->Receive(MoveEvent(2, 514, 10));
  // 264 at running speed would take about 75 s, so the 12 s limit applies and the ghost covers 22
  // a second.
  ASSERT_NEAR(ghost.End - ghost.Start, 12, 1e-9);
  const float startY = ghost.Object->Position().y;
  for (int quarter = 1; quarter <= 3; ++quarter) {
    Run(3);
    const float t = 0.25f * static_cast<float>(quarter);
    SCOPED_TRACE(quarter);
    // Gives 316, 382 and 448, all within the gap, so the height follows the line each time:
    // halfway it is the mean of startY and 2.
    const float x = 250 + 264 * t;
    EXPECT_NEAR(ghost.Object->Position().x, x, 1e-2);
    if (x > 256 && x < 512) {
      EXPECT_NEAR(ghost.Object->Position().y, startY + (2 - startY) * t, 1e-3);
    }
  }
}

TEST_F(OnlineActorsTickTest, UpkeepPlaysWhatTheActorDoesButNeverCutsAnAttackOrAFishingClip) {
  OnlineActors::Actor& wolf = Added(1, Wolf, 0, 40, 60);
  actors->Receive(MoveEvent(1, 40, 60, 2));
  // The attack lasts 0.75 s: still playing at 0.5 s, over at 0.875 s.
  Run(0.5);
  EXPECT_TRUE(Clips(wolf).IsPlaying("attack"));
  Run(0.375);
  EXPECT_TRUE(Clips(wolf).IsPlaying("idle")) << "once the attack has ended";

  // 7 at 3.5 a second takes 2 s, so the actor is running at 0.25 s and has arrived by 2.25 s.
  actors->Receive(MoveEvent(1, 47, 60));
  Run(0.25);
  EXPECT_TRUE(Clips(wolf).IsPlaying("move"));
  Run(2);
  EXPECT_TRUE(Clips(wolf).IsPlaying("idle"));

  OnlineActors::Actor& man = Added(2, Man, 6, 190, 60);
  WorldEvent cast = Event(WorldKind::Fishing, 2);
  cast.Type = 0;
  actors->Receive(cast);
  // The checks at 0.5 s and 0.75 s lie on either side of the throw's end.
  Run(0.5);
  EXPECT_TRUE(Clips(man).IsPlaying("fishingThrow")) << "0.625 s long";
  Run(0.25);
  EXPECT_TRUE(Clips(man).IsPlaying("fishingWait")) << "then the fisher waits";
}

TEST_F(OnlineActorsTickTest, LabelsShowAboveTheHeadOnlyInFrontNearAndOnScreen) {
  // The size is fixed because the vertical flip below counts from a height of 480.
  Get<Platform::Screen>().SetSize(800, 480);
  OnlineActors::Actor& wolf = Added(1, Wolf, 0, 128, 128);
  struct Case {
    const char* what;
    Vec3 eye;
    Vec3 at;
    bool shown;
  } cases[] = {
      {"in front", {128, 14, 110}, {128, 11, 128}, true},
      {"behind the camera", {128, 14, 150}, {128, 14, 200}, false},
      {"45 or more away", {128, 12, 128 - 45.5f}, {128, 11.32f, 128}, false},
      {"off the screen's side", {110, 11, 110}, {90, 11, 110}, false},
  };
  // The label hangs above the head: the feet's position, raised by the actor's height and the
  // lift.
  const Vec3 head = wolf.Object->Position() + Vec3::Up() * (wolf.Height + OnlineActors::LabelLift);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Look(c.eye, c.at);
    // The four rows share one label, so each tick must also undo what the row before left in its
    // style.
    actors->Tick(true);
    const Platform::Style& style = wolf.Label->InlineStyle();
    EXPECT_EQ(style.display, c.shown ? Platform::Display::Flex : Platform::Display::None);
    if (!c.shown) continue;
    const Vec3 screen = camera->WorldToScreenPoint(head);
    // Screen points count y from the bottom and the panel from the top, so a point at 300 becomes
    // 180 before the conversion.
    const Platform::Vec2 panel = document->Root().GetPanel()->ScreenToPanel({screen.x, 480 - screen.y});
    ASSERT_TRUE(style.left && style.top);
    EXPECT_NEAR(style.left->value, panel.x, 1e-3);
    EXPECT_NEAR(style.top->value, panel.y, 1e-3);
    EXPECT_LT(style.top->value, 240) << "above the middle: the head sits over the point looked at";
  }

  // No main camera: the tick stops before the actors, so nothing moves and labels stay as they are.
  Look({128, 14, 110}, {128, 11, 128});
  // Shows the label while the camera still works; otherwise the later check for Flex would start
  // from a hidden one.
  actors->Tick(true);
  actors->Receive(MoveEvent(1, 131, 128));
  camera->SetEnabled(false);
  // With a camera, 0.5 s would have carried the wolf 1.75 of its 3, to x 129.75.
  Run(0.5);
  EXPECT_NEAR(wolf.Object->Position().x, 128, 1e-3);
  EXPECT_EQ(wolf.Label->InlineStyle().display, Platform::Display::Flex);
  camera->SetEnabled(true);

  // A document attached to no panel hides every label.
  actors.reset();
  // This element belongs to no document but has a label layer, so the actor does get a label; the
  // lack of a panel alone hides it. It is declared before the registry that uses it and so
  // outlives it.
  auto floating = std::make_unique<Element>("floating");
  floating->Add<Element>(std::string(OnlineActors::LabelsName));
  OnlineActors detached(*floating, *map_, *walker, session, OwnVid);
  detached.Receive(AddEvent(9, Wolf, 0, 128, 128));
  detached.Tick(true);
  ASSERT_NE(detached.Find(9)->Label.Get(), nullptr);
  EXPECT_EQ(detached.Find(9)->Label->InlineStyle().display, Platform::Display::None);
  detached.Dispose();
}

}  // namespace
}  // namespace Kelvox::Network::Testing
