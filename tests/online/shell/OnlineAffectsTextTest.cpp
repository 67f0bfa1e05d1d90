/*
 * Checks the texts on the buff icons: the clock, the tooltip's name and clock lines, and the line
 * for a point's value. Tests add applications, let time pass with Wait and compare whole strings.
 * The clock and tooltip are rewritten at intervals, not in every frame, so a test that changes the
 * language or the content has to wait past an interval before it reads. Wording comes from the
 * language texts, the item catalog or a plain label, depending on what is available.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "online/shell/AffectsFixture.h"

namespace Kelvox::Network {
namespace {

using Application = std::pair<int32_t, int32_t>;  // point, duration

class OnlineAffectsTextTest : public Testing::AffectsFixture {
 protected:
  // The item catalog wording bonus type b as "B<b> %d", for the bonus types the point table names.
  static json WordedItems() {
    // Points without a bonus type answer 0 and get no wording, so their lines must fall back to
    // the label form. A point with bonus type 12 is worded "B12 %d".
    json applies = json::array();
    for (int32_t point = 0; point <= 130; ++point) {
      const int32_t bonus = OnlineAffects::BonusTypeOf(point);
      if (bonus != 0) applies.push_back({{"id", bonus}, {"text", fmt::format("B{} %d", bonus)}});
    }
    return {{"items", json::array()}, {"applies", applies}};
  }
  static std::string Second(const std::string& tooltip) {
    const size_t first = tooltip.find('\n');
    // With only one line break the second search finds nothing and the count becomes huge, which
    // substr cuts to the rest of the text. A text with no break at all comes back whole.
    return tooltip.substr(first + 1, tooltip.find('\n', first + 1) - first - 1);
  }
};

TEST_F(OnlineAffectsTextTest, ClocksReadActivPermanentOrTheLatestEndInSecondsAndUnboundedMinutes) {
  struct Case {
    int32_t type;
    std::vector<Application> applications;
    double elapsed;
    const char* clock;
  };
  // Types 541 and 542 read Activ whatever their duration. Remaining time is rounded up: 1 s after
  // 0.8125 s still reads 1s, and it stops at 0s. Durations of zero, below zero or 536870911 are
  // permanent, while one less counts down: 536870909.5 s left rounds up to 536870910, which is
  // 8947848 minutes and 30 seconds. Minutes are not turned into hours. With several applications
  // the latest end counts, and a permanent one outlasts them.
  const Case cases[] = {
      {541, {{0, 30}}, 0, "Activ"},
      {542, {{0, 0}}, 0, "Activ"},
      {7, {{1, 45}}, 0, "45s"},
      {7, {{1, 125}}, 0, "2m 5s"},
      {7, {{1, 61}}, 0, "1m 1s"},
      {7, {{1, 86400}}, 0, "1440m 0s"},
      {7, {{1, 1}}, 0.8125, "1s"},
      {7, {{1, 2}}, 2.5, "0s"},
      {7, {{1, 0}}, 0, "Permanent"},
      {7, {{1, -5}}, 0, "Permanent"},
      {7, {{1, 536870911}}, 0, "Permanent"},
      {7, {{1, 536870910}}, 0.5, "8947848m 30s"},
      {7, {{1, 10}, {2, 100}}, 0.5, "1m 40s"},
      {7, {{1, 100}, {2, 0}}, 0.5, "Permanent"},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("type {} first duration {} after {}", c.type, c.applications[0].second, c.elapsed));
    for (const auto& [point, duration] : c.applications) Add(c.type, point, 1, duration);
    if (c.elapsed > 0) Wait(c.elapsed);
    const std::string icon = fmt::format("buff-{}", c.type);
    EXPECT_EQ(Clock(icon).Text(), c.clock);
    EXPECT_EQ(Second(Icon(icon).Tooltip()), c.clock);
    // Types repeat between the cases, so an application left over would alter the next clock. The
    // assertion stops the test at once if any icon remains.
    for (const auto& [point, duration] : c.applications) Remove(c.type, point);
    ASSERT_EQ(Icons(), std::vector<std::string>{});
  }
}

TEST_F(OnlineAffectsTextTest, ClocksAndTooltipsAreRewrittenAtMostEveryQuarterSecond) {
  Make();
  Wait(0.25);
  Add(300, 0, 1, 10);
  EXPECT_EQ(Clock("buff-300").Text(), "10s");
  Wait(0.875);
  EXPECT_EQ(Clock("buff-300").Text(), "10s") << "9.125 s left";
  Add(7, 1, 1, 1);
  Wait(0.125);
  // Exactly 9 s are left now, so a rewrite would give 9s; the old text shows that none took place.
  EXPECT_EQ(Clock("buff-300").Text(), "10s") << "0.125 s after a refresh nothing is rewritten";
  EXPECT_EQ(Clock("buff-7").Text(), "1s");
  EXPECT_EQ(Second(Icon("buff-7").Tooltip()), "1s");
  Wait(0.1875);
  // 8.8125 s are left, which rounds up to 9. The other affect has 0.6875 s left and still reads
  // 1s.
  EXPECT_EQ(Clock("buff-300").Text(), "9s");
  EXPECT_EQ(Clock("buff-7").Text(), "1s");
  Wait(0.75);
  // This affect ended 0.0625 s ago; its clock stops at zero instead of going negative.
  EXPECT_EQ(Clock("buff-7").Text(), "0s");
  EXPECT_EQ(Second(Icon("buff-7").Tooltip()), "0s");
  EXPECT_EQ(Icons(), (std::vector<std::string>{"buff-300", "buff-7"})) << "a run-out affect waits for the server";
}

// One entry holding every kind of line, in the order its points arrived; a replaced application keeps its place.
TEST_F(OnlineAffectsTextTest, LinesWordMappedPointsThroughTheItemCatalogAndTheRestWithTheirLabel) {
  // Nineteen applications give eighteen lines, because point 16 has the value zero. Points with a
  // bonus type are worded without a plus sign, as in "B2 12000", while the label form writes the
  // sign, as in "PV +12" and "Efect 9 +4".
  const std::vector<std::pair<int32_t, int32_t>> applications{
      {6, 50},  {37, 1}, {41, 2},  {63, 3},   {87, 4},   {114, 5}, {126, 6}, {95, 7}, {10, 8}, {54, 9}, {59, 10},
      {20, 11}, {5, 12}, {7, -3},  {9, 4},    {36, 1},   {127, 8}, {16, 0},  {8, 12000}};
  const char* sourceLines =
      "PV max 50\nB12 -1\nB16 2\nB23 3\nB47 4\nB64 5\nB76 6\nB53 7\nB58 8\nB59 9\nB78 10\nB54 11\nPV +12\nPM -3\n"
      "Efect 9 +4\nEfect 36 +1\nEfect 127 +8\nB2 12000";
  WriteTexts("en", {{"text.Otravă", "Poison"}, {"text.PV", "HP"}, {"text.PM", "SP"}, {"text.Efect {0}", "Effect {0}"},
                    {"apply.1", "Max HP %d"}});
  // A language lacking an entry falls back to English, so Romanian names its own forms.
  WriteTexts("ro", {{"text.Otravă", "Otravă"}, {"text.PV", "PV"}, {"text.PM", "PM"}, {"text.Efect {0}", "Efect {0}"},
                    {"apply.1", "PV max %d"}});
  // The item catalog is set before the bar is made, so the wording is there from the first text.
  items = WordedItems();
  Make();
  for (const auto& [point, value] : applications) Add(300, point, value, 30);
  // The new value replaces the 1 sent before, and its line stays second instead of moving to the
  // end.
  Add(300, 37, -1, 30);
  struct Case {
    const char* language;
    std::string tooltip;
  };
  // Both languages have their own text for bonus type 1, and it wins over the catalog's "B1 %d".
  // The other bonus types have none and keep the catalog's wording in either language.
  const Case cases[] = {
      {"ro", std::string("Otravă\n30s\n") + sourceLines},
      {"en",
       "Poison\n30s\nMax HP 50\nB12 -1\nB16 2\nB23 3\nB47 4\nB64 5\nB76 6\nB53 7\nB58 8\nB59 9\nB78 10\nB54 11\n"
       "HP +12\nSP -3\nEffect 9 +4\nEffect 36 +1\nEffect 127 +8\nB2 12000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    UseLanguage(c.language);
    // The wait is longer than a quarter of a second, so the tooltip is rewritten in the language
    // just chosen.
    Wait(0.3125);
    EXPECT_EQ(Icon("buff-300").Tooltip(), c.tooltip);
  }
}

TEST_F(OnlineAffectsTextTest, WithoutAnItemCatalogMappedPointsTakeTheLabelFormUntilTheContentBringsOne) {
  Make();
  Add(300, 6, 50, 30);
  Add(300, 7, -3, 30);
  // Point 6 has a bonus type but no wording to go with it, so it takes the numbered label. Point 7
  // has a label of its own and reads the same with or without the catalog.
  EXPECT_EQ(Icon("buff-300").Tooltip(), "Otravă\n30s\nEfect 6 +50\nPM -3");
  Wait(0.3125);
  EXPECT_EQ(Icon("buff-300").Tooltip(), "Otravă\n30s\nEfect 6 +50\nPM -3");

  // The content is adopted while the bar is already showing the affect, so the new wording has to
  // reach an existing icon without another event.
  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(OriginalItemInfo::CatalogName), WordedItems().dump());
  }, "core-with-items.pack");
  Wait(0.3125);
  EXPECT_EQ(Icon("buff-300").Tooltip(), "Otravă\n30s\nB1 50\nPM -3") << "a content change words the lines anew";
}

TEST_F(OnlineAffectsTextTest, NamesBelowTypeTwoHundredComeFromTheSkillTextsElseTheTranslatedName) {
  // The entry for skill 300 is a decoy: type 300 is not below 200, so its name must come from the
  // catalog's name and its translation.
  WriteTexts("en", {{"skill.150", "Mighty strike"}, {"text.Lovitură", "Blow"}, {"text.Viteză de atac", "Attack speed"},
                    {"skill.300", "Not a skill"}, {"text.Otravă", "Poison"}});
  Make();
  UseLanguage("en");
  struct Case {
    int32_t type;
    const char* name;
  };
  // Type 150 has a skill text and uses it. Type 7 is in the skill range but has no such text, so
  // it falls back to its translated catalog name.
  for (const Case& c : {Case{150, "Mighty strike"}, Case{7, "Attack speed"}, Case{300, "Poison"}}) {
    Add(c.type, 0, 0, 30);
    const std::string& tooltip = Icon(fmt::format("buff-{}", c.type)).Tooltip();
    EXPECT_EQ(tooltip, std::string(c.name) + "\n30s") << c.type << ": a zero value gives no line";
  }
}

}  // namespace
}  // namespace Kelvox::Network
