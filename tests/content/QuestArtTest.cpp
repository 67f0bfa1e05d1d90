/*
 * Checks how OriginalQuestArt::Get turns a path into a catalog entry with a loaded texture, and
 * how long it keeps what it has read. A test adopts a core pack whose catalog is built with Image
 * and Art, then looks paths up. Textures come from a pack or from resources written during the
 * test, which shows that a texture is looked for again when it is missing or unloaded, while the
 * catalog itself is reread only when the content set changes.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/CatalogFixture.h"
#include "content/OriginalQuestArt.h"

namespace Kelvox::Network {
namespace {

class QuestArtTest : public Testing::CatalogFixture {
 protected:
  // Width and height are what the catalog claims, not the size of the texture; tests that do not
  // look at them leave them 0.
  static json Image(const std::string& path, const std::string& resource, int width = 0, int height = 0) {
    return {{"path", path}, {"resource", resource}, {"width", width}, {"height", height}};
  }
  static std::string Art(json images) { return json{{"images", std::move(images)}}.dump(); }
  // 16 by 16 differs from the 256 by 128 given for the scroll, so a test can tell catalog sizes
  // from texture sizes.
  static void AddTexture(Platform::PackWriter& w, const std::string& name) {
    w.AddJson(name, "texture", {{"width", 16}, {"height", 16}});
  }
  // A missing entry becomes "(null)", so found and missing paths fit into one table of expected
  // strings.
  static std::string ResourceOf(std::string_view path, bool relativeToBoard) {
    const auto entry = OriginalQuestArt::Get(path, relativeToBoard);
    return entry ? entry->resource : "(null)";
  }
};

TEST_F(QuestArtTest, PathsAreTrimmedSlashedAndPlacedBelowTheBoardIgnoringCase) {
  AdoptCore([](Platform::PackWriter& w) {
    // The two dup.tga paths differ only in case. Art/replaced gets no texture, so the lookup would
    // fail if the earlier entry still stood.
    w.AddText(std::string(OriginalQuestArt::CatalogName),
              Art({Image("d:/Brask Work/UI/Game/QuestBoard/Scroll/Ăpă.tga", "Art/scroll", 256, 128),
                   Image("c:/art/Map.tga", "Art/map"), Image("Art/relative.tga", "Art/relative"),
                   Image("d:/brask work/ui/game/questboard/dup.tga", "Art/replaced"),
                   Image("D:/BRASK WORK/UI/GAME/QUESTBOARD/DUP.TGA", "Art/map"), {{"path", 5}}}));
    AddTexture(w, "Art/scroll");
    AddTexture(w, "Art/map");
    AddTexture(w, "Art/relative");
  });
  // Trimming and turning the backslash give "scroll/ăPĂ.TGA", which is placed below the board
  // folder and matches the first entry. Ignoring case has to cover Ă as well as the ASCII letters.
  const auto scroll = OriginalQuestArt::Get("  scroll\\ăPĂ.TGA \t", true);
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->path, "d:/Brask Work/UI/Game/QuestBoard/Scroll/Ăpă.tga") << "stored as written";
  EXPECT_EQ(scroll->width, 256);
  EXPECT_EQ(scroll->height, 128);
  EXPECT_TRUE(scroll->Texture);
  EXPECT_EQ(scroll->Texture->Width(), 16);

  struct Case {
    const char* path = "";
    bool relativeToBoard = false;
    const char* resource = "";
  };
  // The flag decides where a path is looked up: "Art/relative.tga" is found as it is, but with
  // true it is sought below the board, where no such entry exists. "scroll/ăpă.tga" fails the
  // other way round, because without the flag the board folder is not put in front.
  const Case cases[] = {
      {"C:\\ART\\map.tga", true, "Art/map"},       // a drive letter is an absolute path
      {"c:/art/map.tga", false, "Art/map"},
      {"Art/relative.tga", false, "Art/relative"},  // not relative to the board: as it is
      {"Art/relative.tga", true, "(null)"},
      {"scroll/ăpă.tga", false, "(null)"},
      {"dup.tga", true, "Art/map"},                 // a later equal path replaces the earlier entry
      {"", true, "(null)"},
      {" \t ", true, "(null)"},
      {"x", true, "(null)"},
      {"unknown.tga", true, "(null)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResourceOf(c.path, c.relativeToBoard), c.resource) << c.path;
  // The skipped image is the one whose path is a number; a replaced duplicate is not counted.
  EXPECT_TRUE(log_.Contains("1 of 6 images skipped"));
}

TEST_F(QuestArtTest, ATextureThatCannotLoadGivesNothingAndIsTriedAgain) {
  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(OriginalQuestArt::CatalogName), Art({Image("c:/late.tga", "Art/late")}));
  });
  // The catalog lists the image but no texture exists, and the result is null rather than an entry
  // with an empty texture.
  EXPECT_FALSE(OriginalQuestArt::Get("c:/late.tga", false)) << "no such texture yet";

  WriteResource("Art/late.texture.json", R"({"width": 8, "height": 4})");
  const auto late = OriginalQuestArt::Get("c:/late.tga", false);
  ASSERT_TRUE(late) << "the entry was kept and its texture loaded on this call";
  EXPECT_EQ(late->Texture->Height(), 4);
}

TEST_F(QuestArtTest, ATextureWhosePackWasUnmountedIsLoadedAgain) {
  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(OriginalQuestArt::CatalogName), Art({Image("c:/board.tga", "Art/board")}));
  });
  // The texture exists only in the premium pack, while the catalog naming it is in the core pack
  // and survives the end of the session.
  MountPremium([](Platform::PackWriter& w) { w.AddJson("Art/board", "texture", {{"width", 2}, {"height", 2}}); });
  const auto premium = OriginalQuestArt::Get("c:/board.tga", false);
  ASSERT_TRUE(premium);

  PatchContent::EndSession();
  // The entry obtained earlier stays usable, but its texture handle goes empty, so code that keeps
  // an entry has to check Texture again.
  EXPECT_FALSE(premium->Texture) << "unloaded with its pack";
  EXPECT_FALSE(OriginalQuestArt::Get("c:/board.tga", false)) << "nothing to load it from now";
  WriteResource("Art/board.texture.json", R"({"width": 3, "height": 3})");
  const auto builtIn = OriginalQuestArt::Get("c:/board.tga", false);
  ASSERT_TRUE(builtIn);
  // Width 3 is the built-in texture; the premium one was 2 wide.
  EXPECT_EQ(builtIn->Texture->Width(), 3);
}

TEST_F(QuestArtTest, TheCatalogIsReadOncePerContentSet) {
  // This first lookup makes the empty catalog the current one, which the resources written next do
  // not change.
  EXPECT_FALSE(OriginalQuestArt::Get("c:/a.tga", false)) << "no catalog: an empty one";
  WriteResource(std::string(OriginalQuestArt::CatalogName) + ".json", Art({Image("c:/a.tga", "Art/a")}));
  WriteResource("Art/a.texture.json", R"({"width": 1, "height": 1})");
  EXPECT_FALSE(OriginalQuestArt::Get("c:/a.tga", false)) << "the empty catalog stays until the content changes";

  // The new pack has no catalog of its own, so the reread finds the one in the built-in resources.
  AdoptCore([](Platform::PackWriter& w) { w.AddText("Other", "{}"); });
  EXPECT_TRUE(OriginalQuestArt::Get("c:/a.tga", false));

  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(OriginalQuestArt::CatalogName), Art({Image("c:/b.tga", "Art/a")}));
  }, "second.pack");
  // The built-in catalog still lists a.tga, so this also shows that the catalog in the pack is
  // used instead of it and not merged with it.
  EXPECT_FALSE(OriginalQuestArt::Get("c:/a.tga", false)) << "the map was dropped";
  EXPECT_TRUE(OriginalQuestArt::Get("C:/B.tga", false));
}

}  // namespace
}  // namespace Kelvox::Network
