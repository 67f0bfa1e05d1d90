/*
 * Starts a runtime on the development world's core folder and checks that map lookup by entry and
 * by point, the map list and the collision masks fit together. OnlineWorldTravel keeps static
 * state, so the fixture resets it before the runtime starts and again on teardown.
 */
#include <gtest/gtest.h>

#include <string>

#include "devserver/EntryScript.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/TextAsset.h"
#include "platform/scene/RuntimeFixture.h"
#include "protocol/OnlineWorldTravel.h"
#include "support/TestPaths.h"

namespace Kelvox::Network::Testing {
namespace {

// The development world read as the offline mode reads it: content/dev's core folder as the built-in resources.
class DevWorldCatalogTest : public Platform::Testing::RuntimeFixture {
 protected:
  DevWorldCatalogTest() {
    OnlineWorldTravel::ResetForTests();
    Platform::RuntimeOptions options = Options();
    // Set before Start, which takes the options over.
    options.resourcesFolder = Kelvox::Testing::SourceDir() / "content/dev/core";
    Start(std::move(options));
  }
  ~DevWorldCatalogTest() override { OnlineWorldTravel::ResetForTests(); }
};

TEST_F(DevWorldCatalogTest, TheServersEntryPointLiesOnTheMapItNames) {
  const DevServer::EntryScript entry = DevServer::EntryScript::Default();
  // Only the index and name come from the entry script; X and Y are written here and reused for
  // the lookup by point.
  Position entered;
  entered.MapIndex = entry.MapIndex;
  entered.MapName = entry.MapName;
  entered.X = 12800;
  entered.Y = 25600;
  const auto byName = OnlineWorldTravel::Find(entered);
  ASSERT_TRUE(byName) << entry.MapName;
  EXPECT_EQ(byName->name, "kelvox_map_a1");
  const auto byPoint = OnlineWorldTravel::Find(Platform::Vec2Int{12800, 25600});
  ASSERT_TRUE(byPoint);
  EXPECT_EQ(byPoint->name, "kelvox_map_a1");
  const auto second = OnlineWorldTravel::Find(Platform::Vec2Int{57600, 6400});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name, "kelvox_map_b1");

  const auto maps = OnlineWorldTravel::LoadMaps();
  ASSERT_EQ(maps->size(), 2u);
  for (const OnlineWorldTravel::MapEntry& map : *maps) {
    const auto mask = Get<Platform::BuiltinResources>().Load<Platform::TextAsset>(map.collision);
    ASSERT_TRUE(mask) << map.collision;
    // substr on a shorter text returns what there is, so a truncated mask fails the comparison
    // instead of throwing.
    EXPECT_EQ(mask->Text().substr(0, 4), "KVAT") << map.collision;
  }
}

}  // namespace
}  // namespace Kelvox::Network::Testing
