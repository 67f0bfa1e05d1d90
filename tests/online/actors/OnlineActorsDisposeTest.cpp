/*
 * Fills an actor registry, disposes it and compares the scene and the document with text snapshots
 * taken while no registry existed. That test runs once per layout, as the target gauge is present
 * only in the mobile one. The second test takes two elements out of the document before
 * construction and then sends events to an actor that has no label. Both drop the registry that
 * Build leaves in the fixture and make another, so that construction itself is under test.
 */
#include "online/actors/ActorsFixture.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Network::Testing {
namespace {

class OnlineActorsDisposeTest : public ActorsFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // The scene's root names and the document's tree, as text.
  std::string SceneNames() {
    // Order and repeats count: roots A and B give "A;B;", so a leftover object changes the text.
    std::string names;
    for (const Platform::SceneObject* root : Scenes().ActiveScene().Roots()) names += root->Name() + ";";
    return names;
  }
  // Depth first, names only: P with children a and b gives "P[a[]b[]]". Styles are not in the
  // text, so the board's display needs its own check.
  static std::string Tree(const Element& element) {
    std::string text = element.Name() + "[";
    for (const Element* child : element.Children()) text += Tree(*child);
    return text + "]";
  }
};

TEST_P(OnlineActorsDisposeTest, LeavesTheSceneAndTheDocumentAsTheyWereWithTheButtonsUnbound) {
  const bool mobile = GetParam();
  Build(mobile);
  // The scene and the document without a registry, then with a fresh one.
  actors.reset();
  // A destroyed object can stay among the roots until a frame has passed, so the snapshot waits
  // for one.
  Frames(1, Frame);
  const std::string scene = SceneNames();
  const std::string tree = Tree(Root());
  actors = std::make_unique<OnlineActors>(Root(), *map_, *walker, session, OwnVid);
  if (mobile) {
    ASSERT_NE(actors->TargetGauge(), nullptr);
    EXPECT_EQ(actors->TargetGauge()->Trail()->Name(), OnlineActors::TargetTrailName);
    EXPECT_EQ(actors->TargetPercent()->Picking(), Platform::PickingMode::Ignore);
  } else {
    EXPECT_EQ(actors->TargetGauge(), nullptr);
  }
  EXPECT_EQ(actors->Flights()->Name(), OnlineActors::FlightsName);
  // Two actors, fishing, mining, elapsed frames and a selection give the disposal something to
  // undo.
  Added(1, Wolf, 0);
  Added(2, Man, 6, 190, 60);
  actors->Receive(Event(WorldKind::Fishing, 2));
  actors->Receive(Valued(WorldKind::DigMotion, 2, 2));
  Frames(40, Frame);
  actors->Tick(true);
  actors->SetSelected(OnlineActors::HandleOf(*actors->Find(1)));

  actors->Dispose();
  EXPECT_EQ(actors->Count(), 0u);
  EXPECT_FALSE(actors->Selected());
  // A handler still bound to either button would run here, on a registry that is already disposed.
  Platform::UiDriver(Root()).Click(OnlineActors::CloseTargetName);
  Platform::UiDriver(Root()).Click(OnlineActors::CloseQuestName);
  Frames(1, Frame);
  EXPECT_EQ(SceneNames(), scene);
  EXPECT_EQ(Tree(Root()), tree);
  EXPECT_EQ(Root().Find(std::string(OnlineActors::BoardName))->InlineStyle().display, Platform::Display::None);

  actors->Dispose();
  actors->Receive(AddEvent(3, Wolf, 0, 128, 128));
  actors->Tick(true);
  EXPECT_EQ(actors->Count(), 0u) << "nothing after disposal";
}

INSTANTIATE_TEST_SUITE_P(Layouts, OnlineActorsDisposeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Touch" : "Desktop"; });

using OnlineActorsElementsTest = ActorsFixture;

TEST_F(OnlineActorsElementsTest, AMissingElementIsLeftOutWithOneWarningAndNoLabelsWithoutTheLayer) {
  Build();
  actors.reset();
  Root().Find(std::string(OnlineActors::LabelsName))->RemoveFromHierarchy();
  Root().Find(std::string(OnlineActors::CloseQuestName))->RemoveFromHierarchy();
  // The difference is taken across the constructor alone: one warning for each of the two removed
  // elements.
  const size_t before = Warnings();
  actors = std::make_unique<OnlineActors>(Root(), *map_, *walker, session, OwnVid);
  EXPECT_EQ(Warnings(), before + 2);
  EXPECT_TRUE(log_.Contains("actor-labels"));
  EXPECT_TRUE(log_.Contains("quest-close"));
  const OnlineActors::Actor& wolf = Added(1, Wolf, 0);
  EXPECT_EQ(wolf.Label.Get(), nullptr);
  // From here to the removal each call meets an actor whose label is null, the shop sign included.
  actors->Tick(true);
  actors->Receive(Event(WorldKind::Dead, 1));
  actors->Receive(Valued(WorldKind::ShopSign, 1, 0, "x"));
  actors->Receive(Event(WorldKind::Remove, 1));
  EXPECT_EQ(actors->Count(), 0u);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
