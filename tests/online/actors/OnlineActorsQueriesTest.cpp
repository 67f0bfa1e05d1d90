/*
 * Checks the registry's answers to other parts of the client: who an actor is, where its chat text
 * hangs, whether an element stops world taps, and how an approach is cancelled. The lookups go by
 * vid and have a defined answer for an unknown one, which holds again after a removal. The last
 * test reaches the registry through the factory that RegisterActors puts into the panels, using
 * the port interface alone.
 */
#include <optional>
#include <string>

#include "online/actors/ActorsFixture.h"
#include "online/actors/RegisterActors.h"
#include "online/shell/WorldPanels.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Network::Testing {
namespace {

class OnlineActorsQueriesTest : public ActorsFixture {};

TEST_F(OnlineActorsQueriesTest, NamesPlayersShopSignsAndAnchorsReadTheRegistry) {
  Build();
  const OnlineActors::Actor& wolf = Added(1, Wolf, OnlineActors::MonsterType, 120, 120);
  const OnlineActors::Actor& ghost = Added(2, Ghost, OnlineActors::NpcType, 128, 128);
  const OnlineActors::Actor& man = Added(3, Man, OnlineActors::PlayerType, 136, 136);
  const OnlineActors::Actor& seller = Added(4, Man, OnlineActors::PlayerType, 140, 120);
  actors->Receive(Valued(WorldKind::Name, 3, 0, "Ionel"));
  actors->Receive(Valued(WorldKind::ShopSign, 4, 0, "Ieftin"));
  // If the ghost bore the fallback name, its row could not tell a found actor from an unknown one.
  ASSERT_NE(ghost.Name, OnlineActors::UnknownName);

  struct Case {
    uint32_t vid;
    const OnlineActors::Actor* actor;
    std::string name;
    bool player;
    std::optional<std::string> shop;
  };
  // Vid 99 is not added and gets the fallback name, no player flag and no shop. Vid 4 keeps its
  // own name beside the shop's, so a sign does not change NameOf.
  const Case cases[] = {
      {99, nullptr, "Jucator", false, std::nullopt}, {1, &wolf, wolf.Name, false, std::nullopt},
      {2, &ghost, ghost.Name, false, std::nullopt},  {3, &man, "Ionel", true, std::nullopt},
      {4, &seller, seller.Name, true, "Ieftin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(actors->NameOf(c.vid), c.name) << c.vid;
    EXPECT_EQ(actors->IsPlayerActor(c.vid), c.player) << c.vid;
    EXPECT_EQ(actors->ShopName(c.vid), c.shop) << c.vid;
    const std::optional<Vec3> anchor = actors->ChatAnchor(c.vid);
    // An anchor exists exactly for known actors. It stands over the feet, at ground height plus
    // the actor's height.
    ASSERT_EQ(anchor.has_value(), c.actor != nullptr) << c.vid;
    if (!anchor) continue;
    const Vec3 feet = c.actor->Object->Position();
    EXPECT_FLOAT_EQ(anchor->x, feet.x) << c.vid;
    EXPECT_FLOAT_EQ(anchor->y, HeightAt(feet.x, feet.z) + c.actor->Height) << c.vid;
    EXPECT_FLOAT_EQ(anchor->z, feet.z) << c.vid;
  }

  actors->Receive(Event(WorldKind::Remove, 4));
  EXPECT_EQ(actors->NameOf(4), "Jucator") << "a removed actor is unknown again";
  EXPECT_FALSE(actors->IsPlayerActor(4));
  EXPECT_EQ(actors->ShopName(4), std::nullopt);
  EXPECT_EQ(actors->ChatAnchor(4), std::nullopt);
}

TEST_F(OnlineActorsQueriesTest, TheTargetBoardAndTheQuestDialogBlockWorldTaps) {
  Build();
  Element& root = Root();
  // The close button blocks as well as the board around it. The label layer and the root must not,
  // or a tap on the world behind them would be swallowed.
  EXPECT_TRUE(actors->Blocks(*root.Find(std::string(OnlineActors::BoardName))));
  EXPECT_TRUE(actors->Blocks(*root.Find(std::string(OnlineActors::CloseTargetName))));
  EXPECT_TRUE(actors->Blocks(*root.Find(std::string(OnlineActors::TextName))));
  EXPECT_FALSE(actors->Blocks(*root.Find(std::string(OnlineActors::LabelsName))));
  EXPECT_FALSE(actors->Blocks(root));
}

TEST_F(OnlineActorsQueriesTest, CancellingTheApproachForgetsItAndThePlayersWalk) {
  // Set before Build, which makes the player; the warrior is dereferenced just below.
  withWarrior = true;
  Build();
  World::WarriorPlayer& warrior = *walker->Warrior();
  const OnlineActors::Handle wolf = OnlineActors::HandleOf(Added(1, Wolf, OnlineActors::MonsterType));
  const std::function<void()> cancels[] = {
      [&] { actors->CancelApproach(); },
      [&] {
        // The board is hidden while there is no target, so it is shown by hand and given a frame
        // before the driver clicks its button.
        Root().Find(std::string(OnlineActors::BoardName))->InlineStyle().display = Platform::Display::Flex;
        Frames(1, Frame);
        Platform::UiDriver(Root()).Click(OnlineActors::CloseTargetName);
      },
  };
  for (const auto& cancel : cancels) {
    // Set anew in each round, because the first cancel has cleared both the approach and the walk.
    actors->SetApproaching(wolf);
    warrior.GoTo({130, 0, 130}, 1);
    cancel();
    EXPECT_FALSE(actors->Approaching());
    EXPECT_FALSE(warrior.HasDestination());
  }
}

TEST_F(OnlineActorsQueriesTest, TheRegisteredFactoryMakesALiveRegistry) {
  Build();
  // The fixture's registry goes first, so that two do not share one document.
  actors.reset();
  WorldPanels panels;
  RegisterActors(panels);
  ASSERT_TRUE(panels.Actors);
  std::unique_ptr<OnlineActorsPort> port = panels.Actors(Root(), *map_, *walker, session, OwnVid);
  port->Receive(AddEvent(5, Man, OnlineActors::PlayerType, 128, 128));
  EXPECT_TRUE(port->IsPlayerActor(5));
  port->Dispose();
  // Disposal empties the registry, so the port answers as for an unknown vid and can still be
  // called.
  EXPECT_FALSE(port->IsPlayerActor(5));
}

}  // namespace
}  // namespace Kelvox::Network::Testing
