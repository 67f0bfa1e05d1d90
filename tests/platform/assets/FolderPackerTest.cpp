/*
 * Checks that FolderPacker turns a folder into a pack that mounts, and that it refuses bad input
 * without leaving a pack behind. Put fills a content folder inside the test's temporary folder,
 * and the pack is written next to that folder, so it never becomes part of its own input.
 */
#include "platform/assets/FolderPacker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/PackFixture.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform::Testing {
namespace {

class FolderPackerTest : public PackFixture {
 protected:
  void Put(const std::string& relative, const std::string& content) {
    const auto path = Source() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  std::filesystem::path Source() const { return data_.Path() / "content"; }
  std::filesystem::path Pack() const { return data_.Path() / "content.pack"; }
};

TEST_F(FolderPackerTest, PacksAFolderTypedByExtension) {
  Put("KelvoxWorlds/catalog.json", R"({"maps": []})");
  Put("Icons/sword.texture.json", R"({"width": 32, "height": 32})");
  Put("Maps/kelvox_map_a1.scene.json", R"({"builder": "terrain"})");
  Put("README.md", "not a resource");
  const auto result = FolderPacker::Pack(Source(), Pack());
  EXPECT_EQ(result.packed, 3u);
  // A file whose extension has no type is reported as skipped and does not stop the packing.
  EXPECT_EQ(result.skipped, (std::vector<std::string>{"README.md"}));
  auto load = Mount(Pack());
  ASSERT_FALSE(load->Failed());
  EXPECT_EQ(load->Pack()->Load<TextAsset>("KelvoxWorlds/catalog")->Text(), R"({"maps": []})");
  EXPECT_EQ(load->Pack()->Load<Texture2D>("Icons/sword")->Height(), 32);
  // The whole ".scene.json" ending is dropped from the name.
  EXPECT_EQ(load->Pack()->ScenePaths(), (std::vector<std::string>{"Maps/kelvox_map_a1"}));
  EXPECT_EQ(load->Pack()->TagOf("Maps/kelvox_map_a1"), "scene");
}

TEST_F(FolderPackerTest, RefusesFilesThatDoNotHoldTheirTypeAndNamesGivenTwice) {
  Put("Items/sword.data.json", R"({"title": "no type"})");
  EXPECT_THROW(FolderPacker::Pack(Source(), Pack()), Error);
  // Clears the first bad file, which would otherwise make the second attempt fail for the wrong
  // reason.
  std::filesystem::remove_all(Source());
  Put("a.txt", "one");
  // Both files lose their extension and would be packed as "a".
  Put("a.json", "two");
  try {
    FolderPacker::Pack(Source(), Pack());
    ADD_FAILURE() << "two files named a were packed";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Argument);
  }
  // Neither of the two refused attempts left a file.
  EXPECT_FALSE(std::filesystem::exists(Pack()));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
