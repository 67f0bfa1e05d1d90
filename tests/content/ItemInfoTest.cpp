/*
 * Checks how OriginalItemInfo loads a JSON item catalog and answers from it: records by number,
 * wording for applies, and which wearers an item accepts. A test builds a catalog with Item and
 * Catalog, writes it as a resource or adopts it in a core pack, then queries the shared instance,
 * which is built on access. A content change drops that instance, so a catalog must be in place
 * before the query meant to see it. Malformed input is judged by the answers and by the warnings
 * in the log.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "content/CatalogFixture.h"
#include "content/OriginalItemInfo.h"
#include "platform/core/Error.h"

namespace Kelvox::Network {
namespace {

using Platform::Error;
using Platform::ErrorKind;

class ItemInfoTest : public Testing::CatalogFixture {
 protected:
  static json Item(int32_t vnum, json fields = json::object()) {
    fields["vnum"] = vnum;
    return fields;
  }
  static json Catalog(json items, json applies = json::array()) {
    return {{"items", std::move(items)}, {"applies", std::move(applies)}};
  }
  void WriteItems(const json& catalog) { WriteJsonResource(std::string(OriginalItemInfo::CatalogName), catalog); }
  static const OriginalItemInfo::Facts* Get(int32_t vnum) { return OriginalItemInfo::Instance().Get(vnum); }
  // Maps a missing record to the text "(null)", so a table can expect either a type or no record
  // in one string column.
  static std::string TypeOf(int32_t vnum) {
    const auto* facts = Get(vnum);
    return facts != nullptr ? facts->type : "(null)";
  }
  // ADD_FAILURE covers the case where nothing is thrown; an exception of another type leaves this
  // helper and fails the test.
  static void ExpectMissing() {
    try {
      OriginalItemInfo::Instance();
      ADD_FAILURE() << "the instance was built";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::InvalidOperation);
      EXPECT_EQ(std::string(error.what()), OriginalItemInfo::MissingMessage);
    }
  }
};

TEST_F(ItemInfoTest, GetAnswersExactRecordsThenTheFirstCoveringRangeElseNothing) {
  // The ranges 100 to 109 and 104 to 120 overlap, so exact record, first range and second range
  // can be told apart. A record whose end is 0 or equals its vnum still answers for its own
  // number, and of two records with the same vnum the later one counts.
  WriteItems(Catalog({Item(100, {{"end", 109}, {"type", "first range"}}),
                      Item(104, {{"end", 120}, {"type", "second range"}}),
                      Item(105, {{"type", "exact"}}),
                      Item(200, {{"end", 200}, {"type", "end equal"}}),
                      Item(300, {{"end", 0}, {"type", "end zero"}}),
                      Item(400, {{"type", "replaced"}}),
                      Item(400, {{"type", "replacing"}})}));
  struct Case {
    int32_t vnum = 0;
    std::string type{};
  };
  // 104 lies inside the first range but has its own record, which wins. 103 has none and falls to
  // 100..109; 110 is past 109 and falls to 104..120; 121 is past both.
  const Case cases[] = {
      {105, "exact"},         {104, "second range"}, {103, "first range"},  {109, "first range"},
      {110, "second range"},  {121, "(null)"},       {99, "(null)"},        {200, "end equal"},
      {201, "(null)"},        {300, "end zero"},     {299, "(null)"},       {400, "replacing"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypeOf(c.vnum), c.type) << c.vnum;

  const auto* resolved = Get(103);
  EXPECT_EQ(resolved, Get(100)) << "a range hit is the range's own record";
  EXPECT_EQ(resolved->vnum, 100);
  EXPECT_EQ(resolved->end, 109);
  EXPECT_EQ(Get(103), resolved) << "and stays the answer for that vnum";
}

TEST_F(ItemInfoTest, ContentChangeDropsTheInstanceAndTheNextAccessReadsTheNewCatalog) {
  WriteItems(Catalog({Item(11, {{"type", "ITEM_WEAPON"}})}));
  EXPECT_EQ(TypeOf(11), "ITEM_WEAPON");

  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(OriginalItemInfo::CatalogName), Catalog({Item(12, {{"type", "ITEM_ARMOR"}})}).dump());
  });
  EXPECT_EQ(TypeOf(11), "(null)");
  EXPECT_EQ(TypeOf(12), "ITEM_ARMOR");
}

TEST_F(ItemInfoTest, MissingCatalogFailsEachAccessUntilOneAppears) {
  ExpectMissing();
  ExpectMissing();
  WriteItems(Catalog({Item(7, {{"type", "ITEM_USE"}})}));
  EXPECT_EQ(TypeOf(7), "ITEM_USE") << "the instance stayed unset, so this access tried again";
}

TEST_F(ItemInfoTest, TextThatIsNotAnObjectFailsWithOneWarningUntilTheContentChanges) {
  // The first text is cut off and does not parse; the second parses but is an array. Both must end
  // the same way.
  for (const char* text : {"{\"items\": [", "[1, 2]"}) {
    const size_t before = Warnings();
    AdoptCore([&](Platform::PackWriter& w) { w.AddText(std::string(OriginalItemInfo::CatalogName), text); },
              std::string("broken-") + (text[0] == '{' ? "a" : "b") + ".pack");
    ExpectMissing();
    ExpectMissing();
    EXPECT_EQ(Warnings(), before + 1) << text << ": read once, not again on the second access";
    EXPECT_TRUE(log_.Contains(OriginalItemInfo::CatalogName));
  }

  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(OriginalItemInfo::CatalogName), Catalog({Item(8, {{"type", "ITEM_ROD"}})}).dump());
  });
  EXPECT_EQ(TypeOf(8), "ITEM_ROD");
}

TEST_F(ItemInfoTest, AbsentListsReadAsEmptyWithOneWarningEach) {
  WriteItems(json{{"skills", json::array()}});
  // Counted before the first Get, because that access loads the catalog and logs both warnings.
  const size_t before = Warnings();
  EXPECT_EQ(Get(1), nullptr);
  EXPECT_EQ(OriginalItemInfo::Instance().ApplyText(5, 3), "Efect 5: +3");
  EXPECT_EQ(Warnings(), before + 2);
  EXPECT_TRUE(log_.Contains("has no items list"));
  EXPECT_TRUE(log_.Contains("has no applies list"));
}

TEST_F(ItemInfoTest, RecordsWithAFieldOfTheWrongKindOrRangeAreSkippedWithOneWarning) {
  // 2147483648, one past the largest int32_t; widening before the addition keeps the sum itself
  // from overflowing.
  const int64_t tooLarge = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  // Null fields and an unknown key do not cost record 1 its place. Records 2 to 7 each hold one
  // bad part: a vnum as text, an end out of range, a fractional value, a numeric type, a limit
  // value as text, and an applies entry that is a bare number.
  WriteItems(Catalog(
      {Item(1, {{"type", "kept"}, {"values", {1, 2, 3}}, {"description", nullptr}, {"limits", nullptr},
                {"unknown", {{"any", "thing"}}}}),
       json{{"vnum", "2"}},
       Item(3, {{"end", tooLarge}}),
       Item(4, {{"values", {1, 2.5}}}),
       Item(5, {{"type", 5}}),
       Item(6, {{"limits", {{{"type", "LEVEL"}, {"value", "10"}}}}}),
       Item(7, {{"applies", {{{"type", 1}, {"value", 1}}, 3}}}),
       Item(8, {{"values", {1, 2, 3, 4, 5, 6, 7}}, {"gold", -2147483648LL}}),
       "not a record"},
      {{{"id", 1}, {"text", "+%d"}}, {{"id", "two"}, {"text", "bad"}}}));
  EXPECT_EQ(TypeOf(1), "kept");
  const OriginalItemInfo::Facts* kept = Get(1);
  EXPECT_EQ(kept->values, (std::array<int32_t, 6>{1, 2, 3, 0, 0, 0})) << "entries left out read 0";
  EXPECT_TRUE(kept->description.empty());
  EXPECT_TRUE(kept->limits.empty());
  for (int32_t skipped : {2, 3, 4, 5, 6, 7}) EXPECT_EQ(Get(skipped), nullptr) << skipped;
  ASSERT_NE(Get(8), nullptr);
  EXPECT_EQ(Get(8)->values, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6})) << "six values, the rest ignored";
  EXPECT_EQ(Get(8)->gold, std::numeric_limits<int32_t>::min());
  // Records 2 to 7 and the bare string make 7 of 9; records 1 and 8 remain.
  EXPECT_TRUE(log_.Contains("7 of 9 items skipped"));
  EXPECT_TRUE(log_.Contains("1 of 2 applies skipped"));
  EXPECT_EQ(Warnings(), 2u);
}

TEST_F(ItemInfoTest, ApplyTextFillsTheWordingInTheLanguageOrFallsBackToTheSignedEffect) {
  // In id 4 both placeholders receive the plain integer, whatever their precision, sign or width.
  // Id 6 has no placeholder that is recognised, so its text comes back unchanged and the value is
  // not shown.
  WriteItems(Catalog(json::array(), {{{"id", 1}, {"text", "+%d%%"}},
                                     {{"id", 2}, {"text", "+%d"}},
                                     {{"id", 3}, {"text", "%s puncte"}},
                                     {{"id", 4}, {"text", "%.1f sec și %+5d"}},
                                     {{"id", 5}, {"text", "%%d"}},
                                     {{"id", 6}, {"text", "100% %x"}},
                                     {{"id", 7}, {"text", "Viteză +%d"}}}));
  // The key apply.7 replaces the catalog's wording of id 7. The long key words the fallback, whose
  // three sections serve positive, negative and zero values: +12, -3 and 0.
  WriteTexts("en", {{"text.Efect {0}: {1:+0;-0;0}", "Effect {0}: {1:+0;-0;0}"}, {"apply.7", "Speed +%d"}});
  WriteTexts("ro", {{"text.Efect {0}: {1:+0;-0;0}", "Efect {0}: {1:+0;-0;0}"}, {"apply.7", "Viteză +%d"}});
  struct Case {
    const char* language = "";
    int32_t type = 0;
    int32_t value = 0;
    std::string expected{};
  };
  // A plus before the placeholder gives way to a minus: "+%d" with -5 reads "-5", not "+-5". Type
  // 99 has no wording and takes the fallback.
  const Case cases[] = {
      {"ro", 1, 12, "+12%"},
      {"ro", 1, 12345, "+12345%"},  // the plain integer form: no digit grouping
      {"ro", 2, -5, "-5"},
      {"ro", 3, 7, "7 puncte"},
      {"ro", 4, 15, "15 sec și 15"},
      {"ro", 5, 12, "%12"},  // the placeholder is the second '%' with its 'd'
      {"ro", 6, 3, "100% %x"},
      {"ro", 7, 4, "Viteză +4"},
      {"en", 7, -4, "Speed -4"},
      {"ro", 99, 12, "Efect 99: +12"},
      {"ro", 99, 0, "Efect 99: 0"},
      {"ro", 99, -3, "Efect 99: -3"},
      {"en", 99, 12, "Effect 99: +12"},
  };
  for (const Case& c : cases) {
    UseLanguage(c.language);
    EXPECT_EQ(OriginalItemInfo::Instance().ApplyText(c.type, c.value), c.expected)
        << c.language << " " << c.type << " " << c.value;
  }
}

TEST_F(ItemInfoTest, MatchesWearerFollowsClassAndSexFlagsOfRestrictedTypes) {
  // Flags bind some types only: item 6 is ITEM_USE and accepts race 0 despite ANTI_MALE, and an
  // ITEM_UNIQUE is restricted with wear "charm" but not with "0". Item 9 holds names that merely
  // contain real flags, so names must be compared whole.
  WriteItems(Catalog({Item(1, {{"type", "ITEM_WEAPON"}, {"anti", "ANTI_MALE"}}),
                      Item(2, {{"type", "ITEM_ARMOR"}, {"anti", "ANTI_WARRIOR|ANTI_SURA"}}),
                      Item(3, {{"type", "ITEM_COSTUME"}, {"anti", "ANTI_FEMALE"}}),
                      Item(4, {{"type", "ITEM_UNIQUE"}, {"wear", "0"}, {"anti", "ANTI_FEMALE"}}),
                      Item(5, {{"type", "ITEM_UNIQUE"}, {"wear", "charm"}, {"anti", "ANTI_FEMALE"}}),
                      Item(6, {{"type", "ITEM_USE"}, {"anti", "ANTI_MALE|ANTI_FEMALE|ANTI_WARRIOR"}}),
                      Item(7, {{"type", "ITEM_BELT"}, {"anti", "ANTI_MUDANG"}}),
                      Item(8, {{"type", "ITEM_WEAPON"}, {"anti", ""}}),
                      Item(9, {{"type", "ITEM_WEAPON"}, {"anti", "ANTI_WARRIORS|XANTI_MALE"}})}));
  struct Case {
    int32_t vnum = 0;
    int32_t race = 0;
    bool allowed = false;
  };
  // Races 3 and 7 are both refused by ANTI_MUDANG. Races 9 and -1 pass a flag that refuses 0 and
  // 8, and the unknown item 999 restricts nobody here.
  const Case cases[] = {
      {1, 8, false},  {1, 0, false}, {1, 1, true},   {2, 4, false}, {2, 6, false}, {2, 1, true},
      {3, 5, true},   {3, 1, false}, {3, 8, true},   {4, 1, true},  {4, 3, true},  {5, 1, false},
      {5, 0, true},   {6, 0, true},  {6, 4, true},   {7, 3, false}, {7, 7, false}, {7, 2, true},
      {8, 4, true},   {9, 0, true},  {1, 9, true},   {1, -1, true}, {999, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OriginalItemInfo::Instance().MatchesWearer(c.vnum, c.race), c.allowed) << c.vnum << " race " << c.race;
  }
}

}  // namespace
}  // namespace Kelvox::Network
