/*
 * Checks how a map changes the look and sound of its scene according to its name: dungeon names
 * switch the terrain off and set camera and fog, the first map gains audio and effects, and
 * another name leaves things alone. Tests put the camera or the content pack in place first,
 * because StartMap configures the map and runs one frame before handing it back. Fog is static
 * state shared by every map.
 */
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "world/MapFixture.h"
#include "world/OriginalMapAudio.h"
#include "world/OriginalMapEffectsData.h"

namespace Kelvox::World::Testing {
namespace {

class WorldMapLookTest : public MapFixture {
 protected:
  // Two flat sectors suffice here, since these tests read no masks. The map is reached through
  // map_, so a later call makes earlier references stale for the fixture's purposes.
  WorldMap& StartMap(const std::string& name) {
    MakeMap(name);
    std::vector<WorldMap::Sector> sectors;
    sectors.push_back(MakeSector({0, 0}, 4, 0));
    sectors.push_back(MakeSector({1, 0}, 4, 0));
    map_->Configure(name, {}, 4, std::move(sectors), {});
    Frames(1);
    return *map_;
  }
  size_t AudioOnMap() const { return mapObject_->GetComponents<OriginalMapAudio>().size(); }
};

TEST_F(WorldMapLookTest, DungeonMapsHideTerrainClearToBlackAndFogFrom50To200) {
  for (const std::string_view name : WorldMap::DungeonMapNames) {
    // Starts from disabled white fog at other distances, so settings left by the previous name
    // cannot satisfy the check.
    Platform::RenderSettings::SetFog(false, Platform::Color::White(), 0, 1);
    Platform::Camera& camera = AddCamera();
    const WorldMap& map = StartMap(std::string(name));
    for (const auto& sector : map.Sectors()) EXPECT_FALSE(sector.terrain.Get()->DrawHeightmap()) << name;
    EXPECT_EQ(camera.ClearFlags(), Platform::CameraClear::SolidColor) << name;
    EXPECT_EQ(camera.ClearColor(), Platform::Color::Black()) << name;
    EXPECT_EQ(Platform::RenderSettings::Fog(), (Platform::FogSettings{true, Platform::Color::Black(), 50, 200}));
    // Each name adds its own main camera, so this one goes before the next round.
    camera.Object().Destroy();
    Frames(1);
  }
}

TEST_F(WorldMapLookTest, OtherMapsKeepTheirLook) {
  Platform::Camera& camera = AddCamera();
  const WorldMap& map = StartMap("kelvox_map_b2");
  EXPECT_TRUE(map.Sectors()[0].terrain.Get()->DrawHeightmap());
  EXPECT_EQ(camera.ClearFlags(), Platform::CameraClear::Skybox);
  EXPECT_FALSE(Platform::RenderSettings::Fog().enabled);
  EXPECT_EQ(AudioOnMap(), 0u);
}

TEST_F(WorldMapLookTest, TheFirstMapAddsAudioOnlyWhenAbsentAndPlacesItsEffects) {
  // The pack comes before StartMap because the placements are looked up by resource name. The
  // effect's node is named tag, space, effect: "A1 burst".
  AdoptCore([&](Platform::PackWriter& w) {
    w.AddJson("fx/burst", "template", {{"name", "burst"}});
    AddData(w, std::string(OriginalMapEffectsData::ResourceName), OriginalMapEffectsData::TypeName,
            {{"placements",
              {{{"effect", "burst"}, {"tag", "A1"}, {"position", {1, 2, 3}}, {"yaw", 0}, {"pitch", 0}, {"roll", 0},
                {"template", "fx/burst"}}}}});
  });
  StartMap("kelvox_map_a1");
  EXPECT_EQ(AudioOnMap(), 1u);
  const Platform::SceneObject* effects = mapObject_->FindChild(OriginalMapEffectsData::NodeName);
  ASSERT_NE(effects, nullptr);
  EXPECT_NE(effects->FindChild("A1 burst"), nullptr);

  // A map that already carries the audio keeps its one instance.
  Platform::SceneObject& second = Scenes().CreateObject("kelvox_map_a1");
  second.AddComponent<OriginalMapAudio>();
  second.AddComponent<WorldMap>().Configure("kelvox_map_a1", {}, 4, {}, {});
  Frames(1);
  EXPECT_EQ(second.GetComponents<OriginalMapAudio>().size(), 1u);
}

// A missing placements asset is no error: the audio is still added and no effects node is left
// behind.
TEST_F(WorldMapLookTest, WithoutItsEffectsAssetTheFirstMapPlacesNothing) {
  StartMap("kelvox_map_a1");
  EXPECT_EQ(AudioOnMap(), 1u);
  EXPECT_EQ(mapObject_->FindChild(OriginalMapEffectsData::NodeName), nullptr);
}

}  // namespace
}  // namespace Kelvox::World::Testing
