/*
 * Checks how script texts from the quest presentation catalog are looked up by path, and how long
 * the parsed map lives. The tests write a JSON catalog into a core pack or the built-in resources
 * and then query it. The map is built on first use and kept, even when empty, until a new content
 * set is adopted.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content/CatalogFixture.h"
#include "content/QuestPresentationCatalog.h"

namespace Kelvox::Network {
namespace {

class CatalogCinemaTest : public Testing::CatalogFixture {
 protected:
  static std::string Scripts(json scripts) { return json{{"scripts", std::move(scripts)}}.dump(); }
  static json Script(const std::string& path, const std::string& text) { return {{"path", path}, {"text", text}}; }
};

TEST_F(CatalogCinemaTest, ScriptsAreFoundWithBackslashesInAnyLetterCase) {
  // The second and third entries have the same path once case is ignored, and the later one wins.
  // The fourth has a number as its text, so it alone is counted as skipped.
  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(QuestPresentationCatalog::CatalogName),
              Scripts({Script("Cinema/Intro/Gate.txt", "[SET_CAMERA x;1]"), Script("cinema/twice.txt", "old"),
                       Script("CINEMA/TWICE.TXT", "new"), {{"path", "bad"}, {"text", 1}}}));
  });
  struct Case {
    const char* path = "";
    std::optional<std::string> text{};
  };
  const Case cases[] = {
      {"cinema\\intro\\GATE.TXT", "[SET_CAMERA x;1]"},
      {"Cinema/Intro/Gate.txt", "[SET_CAMERA x;1]"},
      {"cinema/twice.txt", "new"},
      {" Cinema/Intro/Gate.txt", std::nullopt},  // only the slashes are normalised
      {"", std::nullopt},
      {"bad", std::nullopt},
      {"missing.txt", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(QuestPresentationCatalog::ScriptText(c.path), c.text) << c.path;
  EXPECT_TRUE(log_.Contains("1 of 4 scripts skipped"));
}

TEST_F(CatalogCinemaTest, TheMapIsEmptyWithoutACatalogAndReadAgainAfterAContentChange) {
  // This lookup matters for the next one: it fixes the empty map, so the resource written
  // afterwards stays unseen.
  EXPECT_EQ(QuestPresentationCatalog::ScriptText("a.txt"), std::nullopt);
  WriteResource(std::string(QuestPresentationCatalog::CatalogName) + ".json", Scripts({Script("a.txt", "A")}));
  EXPECT_EQ(QuestPresentationCatalog::ScriptText("a.txt"), std::nullopt) << "read once per content set";

  // The new pack holds no catalog, so the fresh read falls back to the built-in resource.
  AdoptCore([](Platform::PackWriter& w) { w.AddText("Other", "{}"); });
  EXPECT_EQ(QuestPresentationCatalog::ScriptText("A.TXT"), "A");

  // A broken catalog in the pack hides the valid built-in one: there is no fallback, just an empty
  // map and a log line.
  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(QuestPresentationCatalog::CatalogName), "[broken");
  }, "second.pack");
  EXPECT_EQ(QuestPresentationCatalog::ScriptText("a.txt"), std::nullopt) << "the map was dropped";
  EXPECT_TRUE(log_.Contains(QuestPresentationCatalog::CatalogName));
}

}  // namespace
}  // namespace Kelvox::Network
