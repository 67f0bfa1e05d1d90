/*
 * Checks the item description text of OriginalItemInfo against a small catalog and text tables
 * written as resources. In the table test, WriteFixtureCatalog writes the data, UseLanguage picks
 * a language, Describe returns a range and Walk copies its lines for comparison with the row.
 * Duration and Expiry are called directly on the same data. Expiry text depends on the process
 * time zone, so the fixture holds it at UTC. One test swaps content packs under a living range to
 * show when the catalog is read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/CatalogFixture.h"
#include "content/OriginalItemInfo.h"
#include "platform/core/Error.h"

namespace Kelvox::Network {
namespace {

using Line = OriginalItemInfo::Line;

// These are the second field of the expected lines and are compared as text, so they must match
// the style names Describe yields to the letter.
constexpr std::string_view kMuted = "muted";
constexpr std::string_view kDescription = "description";
constexpr std::string_view kCondition = "condition";
constexpr std::string_view kBonus = "bonus";
constexpr std::string_view kPositive = "positive";
constexpr std::string_view kNegative = "negative";
constexpr std::string_view kNormal = "normal";
constexpr std::string_view kSocket = "socket";
// The wearer line of an item that excludes no class. Its parts are translated one by one: in
// English the prefix, Războinic and Șaman change, while names without an English text stay as they
// are.
constexpr const char* kEveryClass = "Poate fi purtat de: Războinic · Ninja · Sura · Șaman · Lycan";
// 2023-11-14 22:13:20 UTC.
constexpr int32_t kInstant = 1700000000;
constexpr const char* kInstantRomanian = "Expiră: 14.11.2023 22:13";
// The two spaces matter. With ANTI_GIVE the second sentence is cut and "Un inel rar." must remain
// without trailing blanks; without that flag the text comes through whole, both spaces included.
constexpr const char* kNoTrade = "Un inel rar.  Nu se poate negocia.";

// Local time is UTC while a test runs, so expiry instants read the same everywhere.
class UtcZone {
 public:
  UtcZone() {
    // Copied into a string before setenv runs, since the pointer from getenv may dangle once the
    // variable changes.
    if (const char* zone = std::getenv("TZ")) saved_ = zone;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~UtcZone() {
    // A variable that was not set before is removed again, because an empty TZ is a different
    // setting from none. tzset follows on both branches so that the C library takes up the
    // restored zone.
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_{};
};

class DescribeTest : public Testing::CatalogFixture {
 protected:
  // The fields are taken by value, so the vnum goes into this call's own object.
  static json Item(int32_t vnum, json fields) {
    fields["vnum"] = vnum;
    return fields;
  }
  static json Limit(const char* type, int32_t value) { return {{"type", type}, {"value", value}}; }

  void WriteFixtureCatalog() {
    // Weapons add values[5] to both ends of a range: item 10 attacks with 10+2 to 15+2, so 12 –
    // 17, and item 11 has magic 5+2 to 8+2, so 7 – 10. Armour counts it twice, 20 + 2*3 = 26, and
    // takes magic defence from values[0]. Item 12 stops after four values and the missing ones
    // count as 0. Tool levels are values[0] / 10, so 35 gives 3. In item 40 the apply of type 0
    // and the one of value 0 yield no line.
    json items = json::array({
        Item(10, {{"type", "ITEM_WEAPON"}, {"values", {0, 0, 0, 10, 15, 2}}, {"description", "Sabie veche."}}),
        Item(11, {{"type", "ITEM_WEAPON"}, {"values", {0, 5, 8, 10, 15, 2}}}),
        Item(12, {{"type", "ITEM_WEAPON"}, {"values", {0, 0, 0, 10}}}),
        Item(20, {{"type", "ITEM_ARMOR"}, {"subtype", "ARMOR_BODY"}, {"values", {4, 20, 0, 0, 0, 3}},
                  {"anti", "ANTI_ASSASSIN|ANTI_JAJA|ANTI_FEMALE"}}),
        Item(30, {{"type", "ITEM_MATERIAL"}, {"description", kNoTrade}, {"anti", "ANTI_GIVE"}}),
        Item(31, {{"type", "ITEM_MATERIAL"}, {"description", kNoTrade}, {"anti", "ANTI_DROP"}}),
        Item(32, {{"type", "ITEM_MATERIAL"}, {"description", "Nu se poate negocia."}, {"anti", "ANTI_GIVE"}}),
        Item(33, {{"type", "ITEM_MATERIAL"}, {"description", " \t"}, {"summary", "Se poartă la gât."}}),
        Item(40, {{"type", "ITEM_WEAPON"}, {"values", {0, 0, 0, 50, 60, 0}},
                  {"applies", {{{"type", 1}, {"value", 12}}, {{"type", 2}, {"value", -1}},
                               {{"type", 0}, {"value", 5}}, {{"type", 3}, {"value", 0}}}}}),
        Item(28440, {{"type", "ITEM_KELVO"}, {"applies", {{{"type", 1}, {"value", 10}}, {{"type", 0}, {"value", 3}}}}}),
        Item(28441, {{"type", "ITEM_KELVO"}}),
        Item(50, {{"type", "ITEM_ROD"}, {"values", {35, 0, 200}}}),
        Item(51, {{"type", "ITEM_PICK"}, {"values", {20, 0, 100}}}),
        Item(60, {{"type", "ITEM_FISH"}}),
        Item(70, {{"type", "ITEM_USE"}, {"limits", {Limit("LEVEL", 30), Limit("LEVEL", 0)}}}),
        Item(71, {{"type", "ITEM_USE"}, {"limits", {Limit("TIMER_BASED_ON_WEAR", 0)}}}),
        Item(72, {{"type", "ITEM_USE"}, {"limits", {Limit("REAL_TIME", 0)}}}),
        Item(73, {{"type", "ITEM_USE"}, {"limits", {Limit("REAL_TIME_FIRST_USE", 7200)}}}),
        Item(80, {{"type", "ITEM_UNIQUE"}, {"values", {0, 0, 1}}}),
        Item(81, {{"type", "ITEM_UNIQUE"}, {"values", {0, 0, 0}}}),
        Item(82, {{"type", "ITEM_UNIQUE"}, {"limits", {Limit("REAL_TIME", 0)}}}),
        Item(90, {{"type", "ITEM_USE"}, {"anti", "ANTI_MYSHOP|ANTI_SAFEBOX|ANTI_GIVE|ANTI_SELL|ANTI_DROP"}}),
        Item(91, {{"type", "ITEM_USE"}, {"subtype", "USE_POTION"}, {"values", {100, 0}}}),
        Item(92, {{"type", "ITEM_USE"}, {"subtype", "USE_POTION_NODELAY"}, {"values", {0, 50}}}),
        Item(93, {{"type", "ITEM_ARMOR"}, {"subtype", "ARMOR_NECK"}}),
        Item(1000, {{"end", 1009}, {"type", "ITEM_USE"}, {"description", "Obiect generic."}}),
        Item(50300, {{"type", "ITEM_SKILLBOOK"}}),
    });
    // The plus sign belongs to the pattern of id 1, while a minus comes from the value: 12 through
    // id 1 reads "Putere +12%" and -1 through id 2 reads "Viteză -1".
    json applies = {{{"id", 1}, {"text", "Putere +%d%%"}}, {{"id", 2}, {"text", "Viteză %d"}}};
    // MONK is the job without a class name: its book shows the raw "Clasă: MONK", whereas SHAMAN
    // shows as "Șaman".
    json skills = {{{"id", 3}, {"job", "SHAMAN"}, {"name", "Dragon"}}, {{"id", 4}, {"job", "MONK"}, {"name", "Pumn"}}};
    WriteJsonResource(std::string(OriginalItemInfo::CatalogName),
                      {{"items", items}, {"applies", applies}, {"skills", skills}});
    // A text's key is its Romanian wording behind "text.", placeholders, dashes and trailing
    // spaces included, so a change to the wording in the code needs the same change here.
    const std::vector<std::pair<std::string, std::string>> english{
        {"text.Valoarea atacului {0} – {1}", "Attack {0} – {1}"},
        {"text.Poate fi purtat de: ", "Worn by: "},
        {"text.Războinic", "Warrior"},
        {"text.Șaman", "Shaman"},
        {"description.10", "Old sword."},
        {"text.Expiră: ", "Expires: "},
        {"text.{0}z {1}h", "{0}d {1}h"}};
    WriteTexts("en", english);
    // The Romanian catalog holds its own texts, or Romanian would read the English ones.
    std::vector<std::pair<std::string, std::string>> romanian{{"description.1005", "Obiect anume."},
                                                              {"item.28440", "Piatra bătăliei"},
                                                              {"description.10", "Sabie veche."}};
    // A text key less its five-character prefix is the Romanian wording, so "text.Expiră: " yields
    // "Expiră: " with its space. The description key fails the prefix test and has its Romanian
    // text in the list above.
    for (const auto& [key, text] : english) {
      if (key.starts_with("text.")) romanian.emplace_back(key, key.substr(5));
    }
    WriteTexts("ro", romanian);
    // Spanish has this one text. A wording that no table holds comes out as its Romanian source,
    // as "Lungime" does in the Spanish and English fish rows.
    WriteTexts("es", {{"text.Expiră: ", "Caduca: "}});
  }

  // What the three sockets mean depends on the item type: stones, tool experience and bait, fish
  // length, a skill id or timer values.
  static std::shared_ptr<const ItemDetails> Details(int32_t s0, int32_t s1, int32_t s2,
                                                    std::vector<ItemAttribute> attributes = {}) {
    auto details = std::make_shared<ItemDetails>();
    details->Sockets = {s0, s1, s2};
    // std::copy checks no bounds, so a caller may pass no more attributes than the array holds.
    // The slots behind them keep their defaults.
    std::copy(attributes.begin(), attributes.end(), details->Attributes.begin());
    return details;
  }

  // Starts a fresh iteration on each call and copies the lines out, so the result stays comparable
  // after the content behind the range has changed.
  static std::vector<Line> Walk(const OriginalItemInfo::DescribeLines& lines) {
    std::vector<Line> walked;
    for (const Line& line : lines) walked.push_back(line);
    return walked;
  }

  // As a member it is built after the base fixture and destroyed before it, so UTC covers the test
  // body but not the base's constructor or destructor.
  UtcZone zone_;
};

std::string Show(const std::vector<Line>& lines) {
  std::string shown;
  for (const Line& line : lines) shown += "\n  {\"" + line.Text + "\", " + std::string(line.Style) + "}";
  return shown;
}

// Whole lists are compared, so an extra line, a wrong style or a changed order fails the row. Item
// 90 names its flags shop first, yet the text runs drop, sell, trade, store, shop. Vnums 1000 to
// 1009 share one entry: 1005 has its own text, 1004 uses the entry's. A skill book's first socket
// is the skill id, and an unknown id such as 9 shows just its number.
TEST_F(DescribeTest, YieldsTheOrderedLinesOfEachKindOfItem) {
  WriteFixtureCatalog();
  // Index 1 holds the level. Against item 70's limit of 30, a level of 25 turns the line negative
  // and 30 already meets it; without points the line stays a plain condition.
  const std::vector<int64_t> lowLevel{0, 25};
  const std::vector<int64_t> enoughLevel{0, 30};
  // An empty answer means no name, so stone 28441 falls back to "#28441". For 28440 the answer
  // takes precedence over the text "Piatra bătăliei".
  const OriginalItemInfo::NameLookup stoneNames = [](int32_t vnum) {
    return vnum == 28440 ? std::string("Piatră X") : std::string();
  };
  struct Case {
    const char* name = "";
    const char* language = "ro";
    int32_t vnum = 0;
    // Null drops the lines that depend on sockets or attributes, so item 40 then ends with its
    // wearers. Zero sockets are not the same: a wear timer of 0 still shows "0m 0s".
    std::shared_ptr<const ItemDetails> details{};
    std::vector<Line> expected{};
    // A view, not a copy: the level vectors above must outlive the loop over the cases.
    std::span<const int64_t> points{};
    OriginalItemInfo::NameLookup names{};
  };
  // Attributes of type 0 or value 0 yield no line, so just 5 and -3 show, as a bonus and a
  // negative. Of the sockets 0, 1 and 2, two read as free stone slots.
  const auto sockets = Details(0, 1, 2, {{1, 5}, {2, -3}, {0, 9}, {4, 0}});
  // The attack and the item's own applies precede whatever the details add, so the rows for item
  // 40 share this head.
  const std::vector<Line> socketedHead{
      {"Valoarea atacului 50 – 60", kPositive}, {"Putere +12%", kPositive}, {"Viteză -1", kNegative}};
  auto socketed = [&](std::vector<Line> rest) {
    std::vector<Line> lines = socketedHead;
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
  };
  // Timer rows read the sockets by kind. A first-use timer has started once the second socket is
  // set, and the first is then an instant; before that the first is a length, or the limit's 7200
  // s when it is 0. For ITEM_UNIQUE the third socket is an instant if values[2] is 1, otherwise
  // minutes: 2000000000 * 60 s needs 64 bits and gives 1388888 days and 21 hours. Under a
  // REAL_TIME limit those minutes are ignored, so item 82 shows nothing. Fish lengths are
  // hundredths: 1234 reads 12,34.
  const std::vector<Case> cases{
      {"UnknownVnum", "ro", 999, nullptr, {{"Informațiile acestui obiect nu sunt în catalogul original.", kMuted}}},
      {"Weapon", "ro", 10, nullptr,
       {{"Sabie veche.", kDescription}, {"Valoarea atacului 12 – 17", kPositive}, {kEveryClass, kCondition}}},
      {"WeaponInEnglish", "en", 10, nullptr,
       {{"Old sword.", kDescription}, {"Attack 12 – 17", kPositive},
        {"Worn by: Warrior · Ninja · Sura · Shaman · Lycan", kCondition}}},
      {"MagicWeapon", "ro", 11, nullptr,
       {{"Valoarea atacului 12 – 17", kPositive}, {"Atac magic 7 – 10", kPositive}, {kEveryClass, kCondition}}},
      {"ShortValuesReadZero", "ro", 12, nullptr,
       {{"Valoarea atacului 10 – 0", kPositive}, {kEveryClass, kCondition}}},
      {"Armour", "ro", 20, nullptr,
       {{"Apărare 26", kPositive}, {"Apărare magică 4", kPositive},
        {"Poate fi purtat de: Războinic · Sura · Șaman · Lycan", kCondition},
        {"Doar personaje masculine", kCondition}}},
      {"NoTradeSentenceCutWithAntiGive", "ro", 30, nullptr,
       {{"Un inel rar.", kDescription}, {"Nu poate fi negociat", kMuted}}},
      {"NoTradeSentenceKeptWithoutAntiGive", "ro", 31, nullptr,
       {{kNoTrade, kDescription}, {"Nu poate fi aruncat", kMuted}}},
      {"NothingLeftOfTheDescription", "ro", 32, nullptr, {{"Nu poate fi negociat", kMuted}}},
      {"BlankDescriptionAndSummary", "ro", 33, nullptr, {{"Se poartă la gât.", kCondition}}},
      {"BonusesAndFreeSlots", "ro", 40, sockets,
       socketed({{"Putere +5%", kBonus}, {"Viteză -3", kNegative}, {kEveryClass, kCondition},
                 {"◦ Slot de piatră liber", kMuted}, {"◦ Slot de piatră liber", kMuted}})},
      {"FragmentAndStonesWithoutANameLookup", "ro", 40, Details(28960, 28440, 28441),
       socketed({{kEveryClass, kCondition}, {"Fragment de piatră", kNegative}, {"Piatra bătăliei", kSocket},
                 {"Putere +10%", kPositive}, {"#28441", kSocket}})},
      {"StonesThroughTheNameLookup", "ro", 40, Details(28440, 28441, 0),
       socketed({{kEveryClass, kCondition}, {"Piatră X", kSocket}, {"Putere +10%", kPositive},
                 {"#28441", kSocket}}),
       {}, stoneNames},
      {"NoDetailsKeepsWearersOnly", "ro", 40, nullptr, socketed({{kEveryClass, kCondition}})},
      {"RodWithBait", "ro", 50, Details(120, 0, 1),
       {{"Nivel unealtă: 3", kCondition}, {"Experiență: 120 / 200", kNormal}, {"Momeală pregătită", kPositive}}},
      {"RodWithoutBait", "ro", 50, Details(120, 0, 0),
       {{"Nivel unealtă: 3", kCondition}, {"Experiență: 120 / 200", kNormal}, {"Fără momeală", kMuted}}},
      {"Pick", "ro", 51, Details(40, 0, 5), {{"Nivel unealtă: 2", kCondition}, {"Experiență: 40 / 100", kNormal}}},
      {"FishLengthWithADecimalComma", "es", 60, Details(1234, 0, 0), {{"Lungime: 12,34 cm", kNormal}}},
      {"FishLengthWithADecimalPoint", "en", 60, Details(1234, 0, 0), {{"Lungime: 12.34 cm", kNormal}}},
      {"FishWithoutLength", "ro", 60, Details(0, 0, 0), {}},
      {"LevelBelowTheRequirement", "ro", 70, nullptr, {{"De la nivelul: 30", kNegative}}, lowLevel},
      {"LevelReachingTheRequirement", "ro", 70, nullptr, {{"De la nivelul: 30", kCondition}}, enoughLevel},
      {"LevelWithoutPoints", "ro", 70, nullptr, {{"De la nivelul: 30", kCondition}}},
      {"WearTimerLeft", "ro", 71, Details(3700, 0, 0), {{"Timp de utilizare rămas: 1h 1m", kCondition}}},
      {"WearTimerSpent", "ro", 71, Details(0, 0, 0), {{"Timp de utilizare rămas: 0m 0s", kNegative}}},
      {"RealTime", "ro", 72, Details(kInstant, 0, 0), {{kInstantRomanian, kCondition}}},
      {"RealTimeUnset", "ro", 72, Details(0, 0, 0), {}},
      {"FirstUseNotStartedReadsTheLimit", "ro", 73, Details(0, 0, 0),
       {{"Durată de la prima utilizare: 2h 0m", kCondition}}},
      {"FirstUseNotStartedReadsTheSocket", "ro", 73, Details(600, 0, 0),
       {{"Durată de la prima utilizare: 10m 0s", kCondition}}},
      {"FirstUseStarted", "ro", 73, Details(kInstant, 1, 0), {{kInstantRomanian, kCondition}}},
      {"UniqueExpiringAtAnInstant", "ro", 80, Details(0, 0, kInstant), {{kInstantRomanian, kCondition}}},
      {"UniqueMinutesLeft", "ro", 81, Details(0, 0, 90), {{"Timp rămas: 1h 30m", kCondition}}},
      {"UniqueMinutesPastThirtyTwoBits", "ro", 81, Details(0, 0, 2000000000),
       {{"Timp rămas: 1388888z 21h", kCondition}}},
      {"UniqueWithARealTimeLimit", "ro", 82, Details(0, 0, 90), {}},
      {"RestrictionsInTheirOrder", "ro", 90, nullptr,
       {{"Nu poate fi aruncat · Nu poate fi vândut la NPC · Nu poate fi negociat · Nu poate fi depozitat · Nu "
         "poate fi pus în magazin",
         kMuted}}},
      {"Potion", "ro", 91, nullptr, {{"Restabilește 100 PV", kPositive}}},
      {"PotionWithoutDelay", "ro", 92, nullptr, {{"Restabilește 50 PM", kPositive}}},
      {"Accessory", "ro", 93, Details(1, 3, 600),
       {{kEveryClass, kCondition}, {"Inserții accesorii: 1 / 3", kCondition}, {"Inserție: 10m 0s", kMuted}}},
      {"AccessoryHasNoStoneSlots", "ro", 93, Details(1, 0, 0), {{kEveryClass, kCondition}}},
      {"RangeReadsTheAskedVnumsText", "ro", 1005, nullptr, {{"Obiect anume.", kDescription}}},
      {"RangeFallsBackToItsOwnText", "ro", 1004, nullptr, {{"Obiect generic.", kDescription}}},
      {"SkillBook", "ro", 50300, Details(3, 0, 0), {{"Competență: Dragon", kBonus}, {"Clasă: Șaman", kCondition}}},
      {"SkillBookOfAnotherJob", "ro", 50300, Details(4, 0, 0),
       {{"Competență: Pumn", kBonus}, {"Clasă: MONK", kCondition}}},
      {"SkillBookUnknown", "ro", 50300, Details(9, 0, 0), {{"Competență #9", kCondition}}},
      {"SkillBookWithoutDetails", "ro", 50300, nullptr, {}},
  };
  // The range is walked before the next row changes the language, so its lines are built under the
  // row's own. The name and the shown lines identify the row, as one assertion serves them all.
  for (const Case& c : cases) {
    UseLanguage(c.language);
    const auto lines = Walk(OriginalItemInfo::Instance().Describe(c.vnum, c.details, c.names, c.points));
    EXPECT_EQ(lines, c.expected) << c.name << Show(lines);
  }
}

// The range keeps the request rather than finished lines, so one range gives 100 under the first
// pack and 250 under the second.
TEST_F(DescribeTest, EveryWalkStartsOverFromTheInstanceCurrentWhenItBegins) {
  UseLanguage("ro");
  // The single value is the PV amount; the one missing behind it counts as 0 and adds no PM line.
  auto potion = [](int32_t restores) {
    const json items = {{{"vnum", 91}, {"type", "ITEM_USE"}, {"subtype", "USE_POTION"}, {"values", {restores}}}};
    return json{{"items", items}, {"applies", json::array()}}.dump();
  };
  AdoptCore([&](Platform::PackWriter& w) { w.AddText(std::string(OriginalItemInfo::CatalogName), potion(100)); },
            "first.pack");
  // Called once for the whole test. A new call after each swap would no longer show that an
  // existing range follows the current content.
  const auto lines = OriginalItemInfo::Instance().Describe(91, nullptr, {}, {});
  EXPECT_EQ(Walk(lines), (std::vector<Line>{{"Restabilește 100 PV", kPositive}}));
  EXPECT_EQ(Walk(lines), Walk(lines));

  AdoptCore([&](Platform::PackWriter& w) { w.AddText(std::string(OriginalItemInfo::CatalogName), potion(250)); },
            "second.pack");
  EXPECT_EQ(Walk(lines), (std::vector<Line>{{"Restabilește 250 PV", kPositive}}));

  // This pack lacks the catalog, so the error has to surface from the loop inside Walk.
  AdoptCore([](Platform::PackWriter& w) { w.AddText("Other/asset", "{}"); }, "third.pack");
  EXPECT_THROW(Walk(lines), Platform::Error) << "a walk raises what the instance raises";
}

// Two neighbouring units are written and the rest is dropped, not rounded: 90061 s is a day, an
// hour, a minute and a second but reads "1z 1h", and 86399 s stays "23h 59m". Minutes and seconds
// are the smallest pair, and negative lengths read as zero. 1 << 40 s is 12725829 days and 2176 s,
// hence "0h".
TEST_F(DescribeTest, DurationWritesDaysHoursMinutesAndSeconds) {
  WriteFixtureCatalog();
  struct Case {
    const char* language = "ro";
    int64_t seconds = 0;
    const char* expected = "";
  };
  const Case cases[] = {
      {"ro", 90061, "1z 1h"},   {"ro", 86400, "1z 0h"}, {"ro", 86399, "23h 59m"}, {"ro", 3600, "1h 0m"},
      {"ro", 3599, "59m 59s"},  {"ro", 0, "0m 0s"},     {"ro", -5, "0m 0s"},      {"en", 90061, "1d 1h"},
      {"ro", int64_t{1} << 40, "12725829z 0h"},
  };
  for (const Case& c : cases) {
    UseLanguage(c.language);
    EXPECT_EQ(OriginalItemInfo::Duration(c.seconds), c.expected) << c.seconds;
  }
}

// The prefix comes from the text tables and the date pattern from the culture. Instant 0 is
// written as a date here; leaving out an unset socket is up to Describe, as the RealTimeUnset row
// shows.
TEST_F(DescribeTest, ExpiryWritesLocalTimeInTheCulturesShortPattern) {
  WriteFixtureCatalog();
  struct Case {
    const char* language = "ro";
    int64_t instant = 0;
    const char* expected = "";
  };
  const Case cases[] = {
      {"en", kInstant, "Expires: 11/14/2023 10:13 PM"},
      {"es", kInstant, "Caduca: 14/11/2023 22:13"},
      {"ro", kInstant, kInstantRomanian},
      {"ro", 0, "Expiră: 01.01.1970 00:00"},
      {"ro", int64_t{1} << 62, "Expiră: 30.12.9999 23:59"},  // past the calendar: its last writable day
  };
  for (const Case& c : cases) {
    UseLanguage(c.language);
    EXPECT_EQ(OriginalItemInfo::Expiry(c.instant), c.expected) << c.language << " " << c.instant;
  }
}

}  // namespace
}  // namespace Kelvox::Network
