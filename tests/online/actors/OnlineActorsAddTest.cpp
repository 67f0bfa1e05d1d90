/*
 * Checks what the actor registry builds from an Add event and what it refuses to build. The tests
 * send events straight to the registry on the headless map, then inspect the actor record with its
 * scene object, label, clips and capsule. A test that changes the catalog adopts a new pack first
 * and then rebuilds the registry. When an actor is replaced its label goes at once, but its scene
 * object needs a frame to disappear.
 */
#include <cmath>

#include "content/GameText.h"
#include "online/actors/ActorsFixture.h"
#include "platform/animation/Animator.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"
#include "world/OriginalMotionAudio.h"

namespace Kelvox::Network::Testing {
namespace {

class OnlineActorsAddTest : public ActorsFixture {
 protected:
  OnlineActorsAddTest() {
    WriteTexts("en", {{"text.Jucator", "Player"}, {"mob.101", "Wolf"}, {"mob.9001", "Ghost keeper"}});
    UseLanguage("en");
    Build();
  }
  // Whether a ray from above, triggers included, meets the actor's capsule first.
  bool Picked(const OnlineActors::Actor& actor) {
    // The ray starts 20 above the actor's origin, clear of the 3.5 height limit, so it enters the
    // capsule from outside. Capsules are triggers, which is why the query has to ask for them. A
    // hit on some other collider counts as not picked.
    const auto hit = Platform::PhysicsWorld(Scenes().ActiveScene())
                         .Raycast(Platform::Ray(actor.Object->Position() + Vec3{0, 20, 0}, Vec3::Down()), 100,
                                  Platform::LayerMask::All(), Platform::Triggers::Collide);
    return hit && hit->collider == actor.Collider.Get();
  }
};

TEST_F(OnlineActorsAddTest, EachTypeGetsItsLabelClassAndCaption) {
  struct Case {
    uint32_t vid;
    int32_t race;
    int32_t type;
    const char* labelClass;
    const char* caption;
  } cases[] = {
      {1, Wolf, 0, "monster-name", "Lv 5 Wolf"},
      {2, Wolf, 2, "monster-name", "Lv 5 Wolf"},
      {3, Ghost, 1, "npc-name", "Ghost keeper"},
      {4, Man, 6, "remote-player-name", "Player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vid);
    // The vid offsets x, so the four actors stand one unit apart at 101 to 104. These Add events
    // leave Value at 0, so the 5 in the wolf's caption does not come from the event.
    OnlineActors::Actor& actor = Added(c.vid, c.race, c.type, 100 + static_cast<float>(c.vid), 128);
    Platform::Label* label = actor.Label.Get();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Parent(), actors->Labels());
    EXPECT_TRUE(label->HasClass(c.labelClass));
    EXPECT_EQ(label->Text(), c.caption);
    EXPECT_FALSE(label->RichText()) << "names come from players";
    EXPECT_EQ(label->Picking(), Platform::PickingMode::Ignore);
    EXPECT_EQ(actor.Object->Name(), fmt::format("Kelvox actor {} ({})", c.race, c.vid));
  }
  EXPECT_EQ(actors->Count(), 4u);
  EXPECT_EQ(actors->At(2)->Id, 3u) << "registration order";

  // The placeholder stands until a Name event names the player; only a name with letters counts.
  OnlineActors::Actor& player = *actors->Find(4);
  EXPECT_FALSE(player.HasName);
  actors->Receive(Valued(WorldKind::Name, 4, 0, "   "));
  EXPECT_EQ(player.Name, "Player");
  EXPECT_FALSE(player.HasName);
  actors->Receive(Valued(WorldKind::Name, 4, 12, "Ionel"));
  EXPECT_EQ(player.Label->Text(), "Lv 12 Ionel");
  EXPECT_TRUE(player.HasName);
}

TEST_F(OnlineActorsAddTest, StandsOnTheGroundTurnedByItsAngleWithItsModelClipsAndAudio) {
  // The event is sent directly because the Added helper passes no angle. An angle of 90 turns the
  // actor from +z to +x, and the point (100, 128) travels as server point (11000, 14800).
  actors->Receive(AddEvent(9, Wolf, 0, 100, 128, 0, 90));
  const OnlineActors::Actor& wolf = *actors->Find(9);
  const Vec3 at = wolf.Object->Position();
  EXPECT_NEAR(at.x, 100, 1e-3);
  EXPECT_NEAR(at.z, 128, 1e-3);
  // Along z 128 the ground rises from 0 at x 0 to 10 at x 128, so at x 100 it is about 7.81; an
  // actor left at height 0 would fail here.
  EXPECT_NEAR(at.y, HeightAt(100, 128), 1e-4);
  EXPECT_NEAR(Vec3::Distance(wolf.Object->Forward(), Vec3::Right()), 0, 1e-4);
  Platform::SceneObject& model = *wolf.Model.Get();
  EXPECT_EQ(model.Parent(), wolf.Object.Get());
  EXPECT_EQ(model.Name(), "Wolf");
  EXPECT_FALSE(model.GetComponent<Platform::Animator>()->Enabled()) << "the model's animator gives way";
  EXPECT_TRUE(Clips(wolf).AlwaysAnimate());
  EXPECT_NE(model.GetComponent<World::OriginalMotionAudio>(), nullptr);

  struct ClipCase {
    const char* name;
    Platform::WrapMode wrap;
  } clips[] = {{"idle", Platform::WrapMode::Loop},        {"move", Platform::WrapMode::Loop},
               {"walk", Platform::WrapMode::Loop},        {"hit", Platform::WrapMode::Once},
               {"attack", Platform::WrapMode::Once},      {"dead", Platform::WrapMode::ClampForever},
               {"fishingThrow", Platform::WrapMode::Once}, {"fishingWait", Platform::WrapMode::Loop},
               {"dig", Platform::WrapMode::Loop}};
  // Looping clips serve states that last, one-shot clips end by themselves, and the dead clip
  // clamps so that a body keeps its final pose.
  for (const ClipCase& c : clips) {
    const Platform::ClipState* state = Clips(wolf).State(c.name);
    ASSERT_NE(state, nullptr) << c.name;
    EXPECT_EQ(state->Wrap(), c.wrap) << c.name;
  }
  EXPECT_FALSE(Clips(wolf).HasClip("mountedIdle")) << "absent clips are skipped";
  // LastClip returns the whole journal entry, so this fixes the kind of call and the 0.08 fade as
  // well as the clip.
  EXPECT_EQ(LastClip(wolf), "CrossFade idle 0.08");
  EXPECT_EQ(wolf.MotionAudio->ActiveMotion(), "idle");

  const OnlineActors::Actor& man = Added(10, Man, 6, 110, 128);
  EXPECT_EQ(Clips(man).State("dance")->Wrap(), Platform::WrapMode::Once) << "emotions under their alias";
}

TEST_F(OnlineActorsAddTest, TheCapsuleIsMeasuredFromTheRenderersAndClamped) {
  struct Case {
    uint32_t vid;
    int32_t race;
    float height;
    float radius;
  } cases[] = {
      {1, Wolf, 1.2f, 0.7f},    // 2 deep: 0.72 clamped to 0.7
      {2, Man, 1.8f, 0.288f},   // two renderers: 0.8 wide
      {3, Ghost, 0.65f, 0.25f}, // no renderers at all
  };
  // The radius is 0.36 of the wider horizontal side, at most 0.7: the man gives 0.8 × 0.36 =
  // 0.288, and the wolf 2 × 0.36 = 0.72, cut to 0.7. The ghost has nothing to measure and still
  // ends up with a usable capsule of 0.65 by 0.25.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    const OnlineActors::Actor& actor = Added(c.vid, c.race, c.race == Man ? 6 : 1, 90 + 10 * static_cast<float>(c.vid), 128);
    EXPECT_NEAR(actor.Height, c.height, 1e-4);
    const Platform::CapsuleCollider& capsule = *actor.Collider.Get();
    EXPECT_EQ(capsule.Object().Name(), actor.Object->Name()) << "on the actor's object";
    EXPECT_TRUE(capsule.IsTrigger());
    EXPECT_NEAR(capsule.Height(), c.height, 1e-4);
    EXPECT_NEAR(capsule.Radius(), c.radius, 1e-4);
    EXPECT_NEAR(capsule.Center().y, c.height / 2, 1e-4);
    EXPECT_TRUE(std::isfinite(capsule.WorldBounds().center.y));
  }

  // A tall model is held to 3.5.
  actorCatalog["entries"][0]["model"] = "Models/tower";
  AdoptCore([&](Platform::PackWriter& w) {
    WriteContent(w);
    w.AddJson("Meshes/tower", "mesh", Mesh({-0.1f, 0, -0.1f}, {0.1f, 9, 0.1f}));
    w.AddJson("Models/tower", "template", Drawn("Tower", "Meshes/tower"));
  }, "tower.pack");
  // The old registry is destroyed before the new one is made; the assignment alone would construct
  // the second while the first was still alive on the same document.
  actors.reset();
  actors = std::make_unique<OnlineActors>(Root(), *map_, *walker, session, OwnVid);
  EXPECT_NEAR(Added(5, Wolf, 0).Height, 3.5f, 1e-4);
}

TEST_F(OnlineActorsAddTest, TheSkinGoesOnEveryRendererByOverrideAndLeavesTheMaterials) {
  const OnlineActors::Actor& man = Added(4, Man, 6);
  const auto renderers = man.Model->GetComponentsInChildren<Platform::Renderer>();
  ASSERT_EQ(renderers.size(), 2u);
  for (const Platform::Renderer* renderer : renderers) {
    for (const char* property : {"_BaseMap", "_MainTex"}) {
      const Platform::AssetRef<Platform::Texture> texture = renderer->PropertyBlock().GetTexture(property);
      ASSERT_TRUE(texture) << property;
      EXPECT_EQ(texture->Name(), "Textures/man");
    }
    ASSERT_EQ(renderer->Materials().size(), 1u);
    EXPECT_EQ(renderer->Materials()[0]->Name(), "Materials/fur") << "the shared material is untouched";
  }
  const OnlineActors::Actor& wolf = Added(5, Wolf, 0, 100);
  EXPECT_EQ(wolf.Model->GetComponent<Platform::Renderer>()->PropertyBlockWrites(), 0) << "no skin, no block";
}

TEST_F(OnlineActorsAddTest, AnAddOfARegisteredVidReplacesItAndClearsItsHandles) {
  const OnlineActors::Actor& first = Added(7, Wolf, 0);
  // The handle and the references are copied before the second Add, because the record behind
  // `first` must not be used once it is replaced.
  const OnlineActors::Handle old = OnlineActors::HandleOf(first);
  Platform::Ref<Platform::SceneObject> oldObject = first.Object;
  Platform::Ref<Platform::Label> oldLabel = first.Label;
  actors->SetSelected(old);
  actors->SetHovered(old);
  actors->SetApproaching(old);
  const OnlineActors::Actor& second = Added(7, Man, 6, 120);
  // The vid is 7 both times, so a handle has to hold more than the vid to tell the two actors
  // apart.
  EXPECT_NE(OnlineActors::HandleOf(second), old);
  EXPECT_EQ(actors->Resolve(old), nullptr) << "a stale handle is no actor";
  EXPECT_FALSE(actors->Selected());
  EXPECT_FALSE(actors->Hovered());
  EXPECT_FALSE(actors->Approaching());
  EXPECT_EQ(oldLabel.Get(), nullptr);
  EXPECT_EQ(actors->Count(), 1u);
  Frames(1, Frame);
  EXPECT_FALSE(oldObject) << "the old object is destroyed";
  EXPECT_EQ(Scenes().ActiveScene().FindAll<World::OriginalMotionAudio>().size(), 1u);
}

TEST_F(OnlineActorsAddTest, AnActorThatArrivesDeadLiesAtOnceWithoutLabelOrPick) {
  actors->SetHovered({3, 99});
  // The last argument is the Add event's Value, where 1 makes the actor arrive dead.
  const OnlineActors::Actor& body = Added(3, Wolf, 0, 128, 128, 1);
  EXPECT_TRUE(body.Dead);
  const Platform::ClipState* dead = Clips(body).State("dead");
  EXPECT_TRUE(Clips(body).IsPlaying("dead"));
  EXPECT_DOUBLE_EQ(dead->Time(), dead->Length());
  // The pose is set by sampling the clip at its end instead of fading into it, so no dying motion
  // plays on arrival.
  EXPECT_EQ(LastClip(body), "Sample");
  EXPECT_EQ(body.Label->InlineStyle().display, Platform::Display::None);
  EXPECT_FALSE(Picked(body)) << "its capsule is off";
  Frames(4, Frame);
  EXPECT_DOUBLE_EQ(dead->Time(), dead->Length()) << "held on its last frame";
  EXPECT_EQ(body.Label->InlineStyle().display, Platform::Display::None);

  // This shows that the ray does find a live capsule, so the miss above comes from the body's own
  // capsule being off.
  const OnlineActors::Actor& alive = Added(4, Wolf, 0, 100, 128);
  EXPECT_TRUE(Picked(alive)) << "a live actor's capsule is hit by a ray with triggers";
}

TEST_F(OnlineActorsAddTest, WhatCannotBeAddedCreatesNothingAndLaterEventsAreDropped) {
  const size_t objects = Scenes().ActiveScene().Roots().size();
  // The first three points are on good ground, so only the type or race can be the reason for
  // refusal. The last uses x 300, in the gap between the first sector, which ends at 256, and the
  // second, which starts at 512.
  struct Case {
    const char* what;
    WorldEvent add;
  } cases[] = {
      {"type 3", AddEvent(1, Wolf, 3, 128, 128)},
      {"type 5 (a building, not yet placed)", AddEvent(2, Wolf, 5, 128, 128)},
      {"an unknown race", AddEvent(3, 4242, 0, 128, 128)},
      {"no ground", AddEvent(4, Wolf, 0, 300, 128)},
  };
  for (const Case& c : cases) {
    actors->Receive(c.add);
    // A Move or a Name for a vid that was never registered must not bring an actor into being
    // either.
    actors->Receive(MoveEvent(c.add.Vid, 120, 128));
    actors->Receive(Valued(WorldKind::Name, c.add.Vid, 3, "Nimeni"));
    EXPECT_EQ(actors->Find(c.add.Vid), nullptr) << c.what;
  }
  EXPECT_EQ(Scenes().ActiveScene().Roots().size(), objects);
  EXPECT_TRUE(actors->Labels()->Children().empty());
}

TEST_F(OnlineActorsAddTest, EmptyOrMalformedCatalogsCreateNothingAndNeverCrash) {
  int pack = 0;
  // The cases are a pack with no catalog in it, entries that are not a list, JSON cut short, and a
  // race that is not a number.
  for (const std::string& catalog : {std::string(), std::string("{\"entries\": 5}"), std::string("[1, 2"),
                                     std::string("{\"entries\": [{\"race\": \"x\"}]}")}) {
    SCOPED_TRACE(catalog);
    AdoptCore([&](Platform::PackWriter& w) {
      if (!catalog.empty()) w.AddText(std::string(ActorCatalog::ResourceName), catalog);
    }, fmt::format("catalog{}.pack", pack++));
    actors.reset();
    actors = std::make_unique<OnlineActors>(Root(), *map_, *walker, session, OwnVid);
    actors->Receive(AddEvent(1, Wolf, 0, 128, 128));
    actors->Tick(true);
    EXPECT_EQ(actors->Count(), 0u);
  }
}

}  // namespace
}  // namespace Kelvox::Network::Testing
