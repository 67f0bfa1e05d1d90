/*
 * Sends world events to the registry and checks what each leaves in the actor's record, its label,
 * its clips and the sounds played. Remote actors go through Receive, the own player through
 * ReceiveLocalPlayer, which keeps guild, PK mode, alignment and empire on the registry itself.
 * Fishing and mining also run on time: an event sets an end time or a pending effect, and the
 * later frames show or finish it. The steps inside a test build on each other, so their order
 * matters.
 */
#include "online/actors/ActorsFixture.h"
#include "protocol/PlayerAppearance.h"
#include "world/OriginalMapAudio.h"

namespace Kelvox::Network::Testing {
namespace {

class OnlineActorsEventsTest : public ActorsFixture {
 protected:
  OnlineActorsEventsTest() { Build(); }
  // Type carries the phase: below, 0 throws, 2 is the bite, 3 the catch and 4 the failure. The
  // angle is in degrees.
  WorldEvent Fishing(uint32_t vid, int32_t phase, float angle = 0) {
    WorldEvent event = Event(WorldKind::Fishing, vid);
    event.Type = phase;
    event.Angle = angle;
    return event;
  }
  std::vector<std::string> Named(std::string_view prefix) {
    std::vector<std::string> names;
    for (const Platform::SceneObject* root : Scenes().ActiveScene().Roots()) {
      // A root whose destruction was requested may still be listed until the frame ends, so it is
      // skipped; otherwise a replaced effect would be counted beside its successor.
      if (!root->DestroyRequested() && root->Name().starts_with(prefix)) names.push_back(root->Name());
    }
    return names;
  }
};

TEST_F(OnlineActorsEventsTest, NameLevelGuildAndTargetKeepTheRecordAndTheLabelAsTheTableSays) {
  OnlineActors::Actor& man = Added(1, Man, 6);
  WorldEvent name = Valued(WorldKind::Name, 1, 0, "Ionel");
  name.GuildId = 44;
  actors->Receive(name);
  EXPECT_EQ(man.Label->Text(), "Ionel") << "a player without a level shows the name alone";
  EXPECT_EQ(man.Guild, 44u);
  // The value of a Name event is the level, so 7 is taken although the text is blank, and the
  // label is rebuilt from both.
  actors->Receive(Valued(WorldKind::Name, 1, 7, ""));
  EXPECT_EQ(man.Name, "Ionel") << "a blank name keeps the name";
  EXPECT_EQ(man.Label->Text(), "Lv 7 Ionel");

  // Counts are compared with this one because earlier events may have sounded. Of the steps 7 to
  // 9, 9 to 9 and 9 to 3, the first alone adds a play.
  const int levelUps = mapAudio->PlayCount("sound/u2.wav");
  actors->Receive(Valued(WorldKind::Level, 1, 9));
  EXPECT_EQ(man.Level, 9);
  EXPECT_EQ(man.Label->Text(), "Lv 7 Ionel") << "the label waits for the next Name or ShopSign";
  EXPECT_EQ(mapAudio->PlayCount("sound/u2.wav"), levelUps + 1);
  actors->Receive(Valued(WorldKind::Level, 1, 9));
  actors->Receive(Valued(WorldKind::Level, 1, 3));
  EXPECT_EQ(mapAudio->PlayCount("sound/u2.wav"), levelUps + 1) << "only a higher level sounds";
  EXPECT_EQ(man.Level, 3);

  WorldEvent guild = Event(WorldKind::Guild, 1);
  guild.GuildId = 45;
  actors->Receive(guild);
  EXPECT_EQ(man.Guild, 45u);

  // Health is held within 0 to 100: -3 becomes 0 and 250 becomes 100.
  for (const auto& [value, health] : std::vector<std::pair<int32_t, int32_t>>{{57, 57}, {-3, 0}, {250, 100}}) {
    actors->Receive(Valued(WorldKind::Target, 1, value));
    EXPECT_EQ(man.Health, health) << value;
  }
}

TEST_F(OnlineActorsEventsTest, AShopSignIsTheCaptionExactlyWhileItIsSet) {
  OnlineActors::Actor& man = Added(1, Man, 6);
  actors->Receive(Valued(WorldKind::Name, 1, 20, "Ionel"));
  actors->Receive(Valued(WorldKind::ShopSign, 1, 0, "<b>Ieftin</b>"));
  EXPECT_EQ(man.Label->Text(), "<b>Ieftin</b>");
  EXPECT_TRUE(man.Label->HasClass(OnlineActors::ShopSignClass));
  // The sign is text chosen by a player, so its tags must appear as typed and not be applied as
  // markup.
  EXPECT_FALSE(man.Label->RichText());
  // An empty text ends the sign. The caption is then rebuilt from the record, which kept level 20
  // and the name meanwhile.
  actors->Receive(Valued(WorldKind::ShopSign, 1, 0, ""));
  EXPECT_FALSE(man.ShopSign);
  EXPECT_FALSE(man.Label->HasClass(OnlineActors::ShopSignClass));
  EXPECT_EQ(man.Label->Text(), "Lv 20 Ionel");
  actors->Receive(Valued(WorldKind::ShopSign, 99, 0, "nimeni"));
  EXPECT_EQ(actors->Count(), 1u) << "an unknown vid changes nothing";
}

TEST_F(OnlineActorsEventsTest, SpecialAndPointEffectSoundAtTheActorOnlyWithMapAudio) {
  Added(1, Wolf, 0);
  WorldEvent special = Event(WorldKind::Special, 1);
  special.Type = 9;
  actors->Receive(special);
  actors->Receive(Valued(WorldKind::PointEffect, 1, 0, "HEAL"));
  EXPECT_EQ(mapAudio->PlayCount("sound/fire.wav"), 1);
  EXPECT_EQ(mapAudio->PlayCount("sound/d1.wav"), 1);

  // The instance is gone only after a frame has run, hence the assertion before the events are
  // sent again.
  mapAudio->Object().Destroy();
  Frames(1, Frame);
  ASSERT_EQ(World::OriginalMapAudio::Instance(), nullptr);
  actors->Receive(special);
  actors->Receive(Valued(WorldKind::PointEffect, 1, 0, "HEAL"));
  actors->Receive(Valued(WorldKind::Level, 1, 50));
  EXPECT_EQ(actors->Find(1)->Level, 50) << "the rest applies without the sounds";
}

TEST_F(OnlineActorsEventsTest, TheLocalPlayersEventsKeepTheOwnFacts) {
  std::vector<uint32_t> changes;
  Platform::Subscription listening = actors->PvpChanged.Connect([&](uint32_t vid) { changes.push_back(vid); });
  WorldEvent name = Valued(WorldKind::Name, OwnVid, 0, "Eu");
  name.GuildId = 12;
  actors->ReceiveLocalPlayer(name);
  EXPECT_TRUE(actors->HasGuild());
  WorldEvent bare = Event(WorldKind::Appearance, OwnVid);
  actors->ReceiveLocalPlayer(bare);
  EXPECT_TRUE(changes.empty()) << "an appearance without a record says nothing";

  auto record = std::make_shared<PlayerAppearance>();
  record->PkMode = 2;
  record->Alignment = -40;
  record->Empire = 3;
  WorldEvent look = Event(WorldKind::Appearance, OwnVid);
  look.Appearance = record;
  actors->ReceiveLocalPlayer(look);
  // The event holds a pointer to this same record, so the edits reach the second call without a
  // new event. Alignment is left alone and must still read -40.
  record->Empire = 0;
  record->PkMode = 1;
  actors->ReceiveLocalPlayer(look);
  EXPECT_EQ(actors->PkMode(), 1);
  EXPECT_EQ(actors->Alignment(), -40);
  EXPECT_EQ(actors->Empire(), 3) << "empire 0 keeps the known one";
  // One notice for each appearance that had a record, and the own player is announced as 0, not as
  // OwnVid.
  EXPECT_EQ(changes, (std::vector<uint32_t>{0, 0}));
  // The guild id is left at its default here, which takes the player out of guild 12.
  WorldEvent guild = Event(WorldKind::Guild, 0);
  actors->ReceiveLocalPlayer(guild);
  EXPECT_FALSE(actors->HasGuild());
  EXPECT_FALSE(actors->Observer());
}

TEST_F(OnlineActorsEventsTest, RemoteFishingPlaysEachPhaseAndSchedulesTheSurface) {
  OnlineActors::Actor& man = Added(1, Man, 6, 200, 60);
  actors->Receive(Fishing(1, 2));
  EXPECT_FALSE(man.Fishing) << "a bite without a throw does nothing";
  EXPECT_FALSE(man.FishingSurface);

  const double start = GameNow();
  // 90 degrees turns the actor to +x, so the cast point 6 ahead of x 200 is x 206, with z
  // unchanged.
  actors->Receive(Fishing(1, 0, 90));
  EXPECT_TRUE(man.Fishing);
  EXPECT_NEAR(Vec3::Distance(man.Object->Forward(), Vec3::Right()), 0, 1e-4);
  EXPECT_EQ(LastClip(man), "CrossFade fishingThrow 0.08");
  // The end time is the throw clip's length, 0.625 s. The surface effects follow a longer clock of
  // their own, with the throw lasting 2 s.
  EXPECT_NEAR(man.FishingUntil - start, 0.625, 1e-9);
  ASSERT_TRUE(man.FishingSurface);
  const Vec3 cast = man.FishingSurface->Point();
  EXPECT_NEAR(cast.x, 206, 1e-3) << "6 ahead";
  EXPECT_NEAR(cast.z, 60, 1e-3);
  EXPECT_NEAR(cast.y, WaterHeight, 1e-4) << "at the water's height";
  EXPECT_TRUE(Named("Fishing surface").empty()) << "the splash comes at 0.5 s";
  // Counted from the throw: splash at 0.5 s, "Wait" from 2 s, first ripple at 2.25 s and the next
  // at 3.75 s.
  Run(0.5);
  EXPECT_EQ(Named("Fishing surface"), std::vector<std::string>{"Fishing surface splash"});
  Run(1.5);  // the throw's 2 s end in "Wait", whose ripple comes 0.25 s later and repeats every 1.5 s
  Run(0.25);
  EXPECT_EQ(Named("Fishing surface"), std::vector<std::string>{"Fishing surface ripple"});
  const double firstRipple = man.FishingSurface->LoopAt();
  Run(1.5);
  EXPECT_NEAR(man.FishingSurface->LoopAt() - firstRipple, 1.5, 1e-6) << "\"Wait\" repeats itself";

  // The bite has no clip of its own and shows the waiting one; its effect replaces the ripple at
  // once, with no frame between.
  actors->Receive(Fishing(1, 2));
  EXPECT_TRUE(man.Fishing);
  EXPECT_EQ(LastClip(man), "CrossFade fishingWait 0.08");
  EXPECT_EQ(Named("Fishing surface"), std::vector<std::string>{"Fishing surface bite"});
  EXPECT_NEAR(Vec3::Distance(man.FishingSurface->Point(), cast), 0, 1e-4) << "the bite keeps the cast point";

  const double caught = GameNow();
  // The catch ends the fishing state at once, while FishingUntil still covers the 0.875 s of its
  // clip.
  actors->Receive(Fishing(1, 3));
  EXPECT_FALSE(man.Fishing);
  EXPECT_EQ(LastClip(man), "CrossFade fishingCatch 0.08");
  EXPECT_NEAR(man.FishingUntil - caught, 0.875, 1e-9);
  // The failure arrives when Fishing is already false and still plays, unlike the bite at the top,
  // which needed a throw first.
  actors->Receive(Fishing(1, 4));
  EXPECT_EQ(LastClip(man), "CrossFade fishingFail 0.08");
  EXPECT_EQ(man.FishingSurface->Pending(), nullptr) << "no \"Fail\" in the catalog: nothing scheduled";
  EXPECT_TRUE(Named("Fishing surface").empty()) << "and the effect shown before is gone";

  OnlineActors::Actor& ghostly = Added(2, Ghost, 6, 180, 60);
  const double thrown = GameNow();
  actors->Receive(Fishing(2, 0));
  EXPECT_NEAR(ghostly.FishingUntil - thrown, 1, 1e-9) << "no clip: 1 s";
  Added(3, Wolf, 0, 170, 60);
  actors->Receive(Fishing(3, 0));
  EXPECT_FALSE(actors->Find(3)->Fishing) << "only players fish";
}

TEST_F(OnlineActorsEventsTest, RemoteMiningTurnsToTheVeinDigsForItsStrokesAndEndsOnAMove) {
  OnlineActors::Actor& man = Added(1, Man, 6, 100, 60);
  Added(2, Ghost, 1, 100, 64);
  WorldEvent dig = Valued(WorldKind::DigMotion, 1, 3);
  dig.TargetVid = 2;
  // Neither count starts any mining, so the actor is still idle when the valid event with 3
  // strokes arrives.
  for (int32_t strokes : {0, 16}) {
    actors->Receive(Valued(WorldKind::DigMotion, 1, strokes));
    EXPECT_FALSE(man.Mining) << strokes;
  }
  // Turned to +x first, because the vein lies 4 ahead along +z; without this the facing check
  // could pass with no turn made.
  man.Object->SetRotation(Platform::Quat::AngleAxis(90, Vec3::Up()));
  actors->Receive(dig);
  EXPECT_NEAR(Vec3::Distance(man.Object->Forward(), Vec3::Forward()), 0, 1e-4) << "faces the vein";
  ASSERT_TRUE(man.Mining);
  EXPECT_EQ(LastClip(man), "CrossFade dig 0.08");
  // 2 s a stroke: 3 strokes give 6 s, used up below by 0.25 s and 5.75 s.
  EXPECT_NEAR(man.Mining->Remaining(), 6, 1e-9);
  Run(0.25);
  ASSERT_NE(man.Mining->Impact(), nullptr);
  EXPECT_EQ(man.Mining->Impact()->Name(), "Original mining impact");
  Run(5.75);
  actors->Tick(true);
  EXPECT_FALSE(man.Mining) << "over after 2 s a stroke";

  actors->Receive(dig);
  // Mining survives a shift of 0.02 and ends with one of 0.1, so small position corrections do not
  // interrupt it.
  actors->Receive(MoveEvent(1, 100.02f, 60));
  EXPECT_TRUE(man.Mining) << "a nudge of 0.02 keeps digging";
  actors->Receive(MoveEvent(1, 100.1f, 60));
  EXPECT_FALSE(man.Mining);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
