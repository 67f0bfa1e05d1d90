/*
 * Parses UI layouts written as JSON and builds them into a panel's tree. The first test checks
 * that types, names, texts, classes, lengths and flags arrive on the built elements and that
 * nested children land in the right parent. The second feeds malformed documents to the parser
 * alone and expects an error before anything could be built.
 */
#include "platform/ui/UiLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"

namespace Kelvox::Platform {
namespace {

TEST(UiLayoutTest, BuildsTheTreeWithItsTypesTextsAndPlaces) {
  Panel panel;
  UiLayout::Parse(R"({"elements": [
      {"name": "picker", "classes": ["window", "dark"], "display": "none", "position": "absolute",
       "left": 20, "top": "10%", "width": 300, "height": "50%", "children": [
         {"type": "text-field", "name": "filter", "text": "Caută"},
         {"type": "scroll-view", "name": "list", "children": [{"type": "label", "name": "in-list", "text": "x"}]}]},
      {"type": "button", "name": "toggle", "text": "Hărți", "tooltip": "F6", "enabled": false},
      {"type": "toggle", "name": "check", "text": "Da", "picking": "ignore"}]})")
      .Build(panel.Root());

  Element* picker = panel.Root().Find("picker");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->HasClass("window") && picker->HasClass("dark"));
  EXPECT_FALSE(picker->Displayed());
  EXPECT_EQ(picker->InlineStyle().position, Position::Absolute);
  EXPECT_EQ(picker->InlineStyle().left, Length::Px(20));
  EXPECT_EQ(picker->InlineStyle().top, Length::Percent(10));
  EXPECT_EQ(picker->InlineStyle().height, Length::Percent(50));
  // The top is 10% of 720, which is 72, and the height 50% of 720, which is 360. The rectangle
  // resolves even though the element is not displayed.
  EXPECT_EQ(picker->Layout(), (Rect{20, 72, 300, 360})) << "insets resolve against the 1280 x 720 panel";
  ASSERT_NE(panel.Root().Find<TextField>("filter"), nullptr);
  EXPECT_EQ(panel.Root().Find<TextField>("filter")->LabelText(), "Caută");
  auto* list = panel.Root().Find<ScrollView>("list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Children().size(), 1u) << "a scroll view's children go to its content";
  EXPECT_EQ(list->Content().Children()[0]->Name(), "in-list");
  // The button is named toggle while the element of type toggle is named check, so a mix-up of
  // type and name would make these typed lookups fail.
  auto* toggle = panel.Root().Find<Button>("toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->Text(), "Hărți");
  EXPECT_EQ(toggle->Tooltip(), "F6");
  EXPECT_FALSE(toggle->Enabled());
  auto* check = panel.Root().Find<Toggle>("check");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->Text(), "Da");
  EXPECT_EQ(check->Picking(), PickingMode::Ignore);
  EXPECT_EQ(panel.Root().Children().size(), 3u);
}

TEST(UiLayoutTest, ALayoutOfAnotherShapeIsRefusedWhole) {
  // Builds 80 elements nested inside one another. The brackets balance, so this is well-formed
  // JSON and can be refused just for its depth.
  const std::string nested = [] {
    std::string text = R"({"elements": [)";
    for (int i = 0; i < 80; ++i) text += R"({"children": [)";
    for (int i = 0; i < 80; ++i) text += "]}";
    return text + "]}";
  }();
  // Apart from the first, these are valid JSON of the wrong shape. In the fourth, a good element
  // comes before one of unknown type, and the whole layout must still fail.
  for (const std::string& bad : {std::string("not json"), std::string("[]"), std::string(R"({"elements": {}})"),
                                 std::string(R"({"elements": [{"name": "a"}, {"type": "window"}]})"),
                                 std::string(R"({"elements": [{"name": 3}]})"),
                                 std::string(R"({"elements": [{"left": "ten"}]})"),
                                 std::string(R"({"elements": [{"width": "%"}]})"),
                                 std::string(R"({"elements": [{"display": "hidden"}]})"),
                                 std::string(R"({"elements": [{"classes": "a b"}]})"),
                                 std::string(R"({"elements": [{"enabled": 1}]})"), nested}) {
    try {
      UiLayout::Parse(bad);
      ADD_FAILURE() << bad;
    } catch (const Error& error) {
      // Syntax errors and shape errors share one kind, so callers need a single handler for a bad
      // layout.
      EXPECT_EQ(error.Kind(), ErrorKind::Json) << bad;
    }
  }
  // Leaving out the elements key is allowed, while giving it a value that is not an array is
  // refused above.
  EXPECT_TRUE(UiLayout::Parse("{}").Elements().empty()) << "an empty document is a layout without elements";
}

}  // namespace
}  // namespace Kelvox::Platform
