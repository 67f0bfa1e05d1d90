/*
 * Checks the bar of buff icons built from received affect events and a catalog: where the bar
 * stands, which icons it holds and in what order, what a click shows, and how spoiled catalogs are
 * handled. Tests make the bar, send events with Add and Remove, and read the icons back from the
 * UI tree. Several applications can share one icon, which lives until the last of them is removed.
 * An application that the catalog does not cover leaves no icon, so tests with broken catalogs can
 * tell from the icons which records survived.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "online/shell/AffectsFixture.h"

namespace Kelvox::Network {
namespace {

using Platform::Element;
using Strings = std::vector<std::string>;

class OnlineAffectsTest : public Testing::AffectsFixture {
 protected:
  // The last line carries no line break, hence one more line than there are breaks.
  size_t TooltipLines(std::string_view icon) {
    const std::string& tooltip = Icon(icon).Tooltip();
    return static_cast<size_t>(std::ranges::count(tooltip, '\n')) + 1;
  }
};

class BarPlacementTest : public OnlineAffectsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BarPlacementTest, TheBarStandsInTheSafeAreaElseTheRootWithTheHiddenDetailsLast) {
  const bool touch = GetParam();
  Make(DefaultCatalog(), touch);
  Element* bar = Bar();
  ASSERT_NE(bar, nullptr);
  // The touch layout has a safe area to hold the bar; on the desktop the bar hangs directly under
  // the root.
  EXPECT_EQ(bar->Parent(), touch ? Root().Find("touch-safe") : &Root());
  EXPECT_TRUE(bar->HasClass("buff-bar"));
  EXPECT_EQ(bar->Picking(), Platform::PickingMode::Ignore);
  Add(7, 0, 10, 30);
  Add(300, 0, -5, 30);
  // Both icons arrive after the bar was made, so the details being last shows that new icons are
  // inserted before them.
  ASSERT_EQ(bar->Children().back()->Name(), "buff-details");
  const Platform::Label& details = Details();
  EXPECT_TRUE(details.HasClass("buff-details"));
  EXPECT_FALSE(details.RichText());
  EXPECT_EQ(details.Picking(), Platform::PickingMode::Ignore);
  EXPECT_FALSE(details.Displayed());

  // Blocking covers the bar and what lies inside it, down to an icon's clock, but not its parent
  // or its neighbours.
  EXPECT_TRUE(affects->Blocks(*bar));
  EXPECT_TRUE(affects->Blocks(Clock("buff-7")));
  EXPECT_FALSE(affects->Blocks(Root()));
  EXPECT_FALSE(affects->Blocks(Named("player-health")));

  affects->Dispose();
  EXPECT_EQ(Bar(), nullptr);
  EXPECT_EQ(Root().Find("buff-7"), nullptr);
  // The bar must stay gone through a second disposal, a new application and a tick, none of which
  // may rebuild it.
  affects->Dispose();
  Add(300, 0, -5, 30);
  affects->Tick();
  EXPECT_EQ(Bar(), nullptr) << "a disposed bar comes back for nothing";
  EXPECT_EQ(Root().Find("buff-300"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BarPlacementTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Touch" : "Desktop"; });

TEST_F(OnlineAffectsTest, OneIconPerKeyInFirstArrivalOrderWithArtClockAndClasses) {
  Make();
  // Points 20 and 21 of type 7 share one icon, while the same points of type 510 have an icon each
  // with the point in its name. The order follows the first arrival of each icon, so buff-510-21
  // stands before buff-510-20.
  Add(300, 0, -5, 30);
  Add(7, 20, 10, 30);
  Add(7, 21, 12, 30);
  Add(510, 21, 4, 30);
  Add(510, 20, 3, 30);
  Add(510, 22, 3, 30);  // not catalogued
  Add(300, 0, -6, 40);  // a newer application of the first icon moves nothing
  EXPECT_EQ(Icons(), (Strings{"buff-300", "buff-7", "buff-510-21", "buff-510-20"}));
  // Two points are active on this icon, which makes two lines besides the name and the clock.
  EXPECT_EQ(TooltipLines("buff-7"), 4u) << "name, clock and one line per point";

  for (const char* name : {"buff-300", "buff-7", "buff-510-21", "buff-510-20"}) {
    SCOPED_TRACE(name);
    Element& icon = Icon(name);
    EXPECT_NE(dynamic_cast<Platform::Button*>(&icon), nullptr);
    EXPECT_TRUE(icon.HasClass("buff-icon"));
    EXPECT_EQ(icon.HasClass("buff-debuff"), std::string(name) == "buff-300");
    ASSERT_EQ(icon.ChildCount(), 2u);
    const Element& art = *icon.Children()[0];
    EXPECT_TRUE(art.HasClass("buff-art"));
    EXPECT_EQ(art.Picking(), Platform::PickingMode::Ignore);
    ASSERT_TRUE(art.InlineStyle().backgroundImage.has_value());
    EXPECT_TRUE(*art.InlineStyle().backgroundImage);
    const Platform::Label& clock = Clock(name);
    EXPECT_EQ(icon.Children()[1], &clock);
    EXPECT_EQ(clock.Picking(), Platform::PickingMode::Ignore);
    EXPECT_FALSE(clock.RichText());
  }
  EXPECT_EQ((*Icon("buff-510-20").Children()[0]->InlineStyle().backgroundImage)->Name(), "KelvoxAffects/defence");

  Remove(7, 20);
  EXPECT_EQ(TooltipLines("buff-7"), 3u) << "the removed point's line goes at once";
  // Removing a point that is already gone, or one that never came, must not count against the
  // icon, which point 21 still keeps alive.
  Remove(7, 20);
  Remove(7, 22);
  EXPECT_EQ(Icons(), (Strings{"buff-300", "buff-7", "buff-510-21", "buff-510-20"}));
  Remove(7, 21);
  Remove(510, 21);
  EXPECT_EQ(Icons(), (Strings{"buff-300", "buff-510-20"}));
  Add(7, 3, 1, 30);
  EXPECT_EQ(Icons(), (Strings{"buff-300", "buff-510-20", "buff-7"})) << "a key back after removal is a new arrival";
}

TEST_F(OnlineAffectsTest, OtherActorsUnknownKeysAndInactiveRemovalsAreIgnored) {
  Make();
  // The last argument names another actor, so this known affect is ignored for that reason alone;
  // the next two fail on the catalog instead.
  Add(7, 1, 10, 30, 5);
  Add(999, 0, 10, 30);
  Add(510, 0, 10, 30);
  Remove(300, 0);
  Remove(510, 20);
  Remove(999, 0);
  EXPECT_EQ(Icons(), Strings{});
  Add(7, 1, 10, 30, OwnVid);
  Add(300, 0, 10, 30);
  // Another actor losing the same affect must not take away the player's own icon.
  Remove(7, 1, 5);
  WorldEvent other;
  other.Kind = WorldKind::Health;
  // The event carries the type of the active affect, so only its kind tells it apart from an
  // affect event.
  other.Type = 7;
  other.X = 1;
  affects->Receive(other, OwnVid);
  EXPECT_EQ(Icons(), (Strings{"buff-7", "buff-300"}));
}

TEST_F(OnlineAffectsTest, ClickSelectsToggleAndRemovalHideTheDetails) {
  Make();
  // Another child is placed after the bar, since otherwise the bar would already be last and
  // coming to the front could not be seen.
  Root().Find("touch-safe")->Add<Element>("touch-buttons");
  Add(7, 1, 10, 30);
  Add(300, 0, -5, 30);
  Frames(1);

  Click("buff-7");
  EXPECT_TRUE(Details().Displayed());
  EXPECT_EQ(Details().Text(), Icon("buff-7").Tooltip());
  EXPECT_EQ(Root().Find("touch-safe")->Children().back(), Bar()) << "a selection brings the bar to the front";
  Click("buff-300");
  EXPECT_EQ(Details().Text(), Icon("buff-300").Tooltip());
  Click("buff-300");
  EXPECT_FALSE(Details().Displayed());

  Click("buff-7");
  // The comparison with the tooltip works because the details show the same text as the selected
  // icon, so both must have gained the new point's line.
  Add(7, 2, 3, 30);
  EXPECT_EQ(Details().Text(), Icon("buff-7").Tooltip()) << "a new application of the selection shows at once";
  Remove(7, 1);
  EXPECT_TRUE(Details().Displayed()) << "one application is left";
  Remove(7, 2);
  EXPECT_FALSE(Details().Displayed());
  EXPECT_EQ(Icons(), Strings{"buff-300"});
  // Waiting a quarter of a second brings the next rewrite of the texts, which would show the
  // details again if the selection were still remembered.
  Wait(0.25);
  EXPECT_FALSE(Details().Displayed()) << "the removed selection does not come back at the next refresh";
}

TEST_F(OnlineAffectsTest, OnTheDesktopASelectionLeavesTheBarInPlace) {
  Make(DefaultCatalog(), false);
  // The element after the bar would lose its last place if the desktop layout also moved a
  // selected bar to the front.
  Root().Add<Element>("after-bar");
  Add(7, 1, 10, 30);
  Frames(1);
  Click("buff-7");
  EXPECT_TRUE(Details().Displayed());
  EXPECT_EQ(Root().Children().back()->Name(), "after-bar");
}

struct UnusableCatalog {
  const char* name;
  // No value means that there is no catalog at all, as opposed to one whose text is unusable.
  std::optional<std::string> text;
};

class UnusableCatalogTest : public OnlineAffectsTest, public ::testing::WithParamInterface<UnusableCatalog> {};

TEST_P(UnusableCatalogTest, LeavesAnEmptyBarWithOneWarning) {
  MakeFromText(GetParam().text);
  EXPECT_EQ(WarningsAbout("KelvoxAffects/catalog"), 1u);
  // Type 7 is used because other tests get an icon for it, so the empty bar here comes from the
  // catalog and not from the event.
  Add(7, 1, 10, 30);
  affects->Tick();
  EXPECT_EQ(Icons(), Strings{});
}

// The cases fail at different depths: no text, text cut off in the middle, a root that is not an
// object, an object without the list, and a list entry that is not a list.
INSTANTIATE_TEST_SUITE_P(Catalogs, UnusableCatalogTest,
                         ::testing::Values(UnusableCatalog{"Missing", std::nullopt},
                                           UnusableCatalog{"NotJson", R"({"affects": [)"},
                                           UnusableCatalog{"AnArray", "[]"}, UnusableCatalog{"NoList", "{}"},
                                           UnusableCatalog{"ListOfAnotherKind", R"({"affects": {"type": 7}})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Within a readable list, spoiled records and repeated pairs go, each kind with one warning, and the rest stays.
TEST_F(OnlineAffectsTest, SpoiledRecordsAndRepeatedPairsAreSkippedWithOneWarningEach) {
  // Of the 11 records, five are spoiled: 301 and 302 have a debuff flag that is not a boolean, 303
  // has a text for its type, 304 a fractional point, and "305" is no object. The last two repeat
  // earlier pairs. That leaves 7, 300, 306 and 307.
  const json mixed = {{"affects",
                       {Affect(7, 0, "Întâi", "attack"), Affect(300, 0, "Otravă", "poison", true),
                        {{"type", 301}, {"debuff", "yes"}},
                        {{"type", 302}, {"debuff", 1}},
                        {{"type", "303"}},
                        {{"type", 304}, {"point", 1.5}},
                        "305",
                        {{"type", 306}, {"debuff", nullptr}, {"icon", "poison"}},
                        {{"type", 307}, {"icon", "poison"}},
                        Affect(7, 0, "Al doilea", "poison", true),
                        Affect(300, 0, "Din nou", "poison")}}};
  Make(mixed);
  // The total of two shows that the two summaries checked next are the only warnings, so skipped
  // records are not reported singly.
  EXPECT_EQ(WarningsAbout("KelvoxAffects/catalog"), 2u);
  EXPECT_EQ(WarningsAbout("5 of 11 affects skipped"), 1u);
  EXPECT_EQ(WarningsAbout("2 of 11 affects repeat"), 1u);
  // Applications are sent for the skipped types too, so their missing icons prove that the records
  // were dropped.
  for (const int32_t type : {7, 300, 301, 302, 303, 304, 305, 306, 307}) Add(type, 0, 1, 30);
  EXPECT_EQ(Icons(), (Strings{"buff-7", "buff-300", "buff-306", "buff-307"}));
  EXPECT_TRUE(Icon("buff-7").Tooltip().starts_with("Întâi\n")) << "the first of a repeated pair stays";
  // The repeats carry the opposite debuff flags, so a later record overwriting the first would
  // show here and on buff-300.
  EXPECT_FALSE(Icon("buff-7").HasClass("buff-debuff"));
  EXPECT_TRUE(Icon("buff-300").HasClass("buff-debuff"));
  EXPECT_FALSE(Icon("buff-306").HasClass("buff-debuff")) << "null reads false";
  EXPECT_FALSE(Icon("buff-307").HasClass("buff-debuff")) << "absent reads false";
}

TEST_F(OnlineAffectsTest, AMissingTextureLeavesNoPictureButTheClockAndTooltipWork) {
  Make();
  Add(220, 0, 10, 45);
  EXPECT_EQ(WarningsAbout("KelvoxAffects/lost"), 1u);
  const Element& art = *Icon("buff-220").Children()[0];
  // The style is left unset rather than holding an empty image.
  EXPECT_FALSE(art.InlineStyle().backgroundImage.has_value());
  EXPECT_EQ(Clock("buff-220").Text(), "45s");
  EXPECT_EQ(Icon("buff-220").Tooltip(), "Pierdut\n45s\nEfect 0 +10");
  // Removal and return build the icon a second time, which would ask for the missing texture again
  // if the failure were not remembered.
  Remove(220, 0);
  Add(220, 0, 10, 45);
  EXPECT_EQ(WarningsAbout("KelvoxAffects/lost"), 1u) << "the icon coming back is not reported again";
}

}  // namespace
}  // namespace Kelvox::Network
