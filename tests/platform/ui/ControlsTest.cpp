/*
 * Exercises the UI controls on a bare panel, without a runtime or frames. Elements are created by
 * name, and a driver finds them by that name to type, click, choose or drag as a user would.
 * Handlers, several of them on the root, record the change events that come up, so a test can tell
 * a silent update from one that notifies. Setting a value directly and acting through the driver
 * are both covered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Platform {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  template <class T>
  T& Named(const char* name) {
    T& e = panel.Root().Add<T>();
    e.SetName(name);
    return e;
  }
  // Records every ChangeEvent<string> that reaches the root, as "old>new".
  void WatchText() {
    hooks += panel.Root().On<ChangeEvent<std::string>>(
        [this](ChangeEvent<std::string>& e) { changes.push_back(e.previousValue + ">" + e.newValue); });
  }

  Panel panel;
  // Built from the panel's root, so the panel must be declared first.
  UiDriver ui{panel.Root()};
  Subscriptions hooks;
  std::vector<std::string> changes;
};

TEST_F(ControlsTest, TextFieldLimitCountsUtf16Units) {
  auto& field = Named<TextField>("name");
  field.SetMaxLength(5);
  WatchText();
  struct Case {
    const char* typed;
    const char* value;
  };
  const Case cases[] = {
      {"abcd", "abcd"},
      {"\xF0\x9F\x98\x80", "abcd"},  // an emoji is two units: refused as the sixth
      {"\xC3\xA9xyz", "abcd\xC3\xA9"},  // one unit fits; the rest is cut
      {"f", "abcd\xC3\xA9"},
  };
  // The cases share one field, so each starts from the value the one before left.
  for (const Case& c : cases) {
    ui.Type("name", c.typed);
    EXPECT_EQ(field.Value(), c.value) << c.typed;
  }
  // Typing that is refused raises no event, so four inputs leave two entries.
  EXPECT_EQ(changes, (std::vector<std::string>{">abcd", "abcd>abcd\xC3\xA9"}));

  // Three emoji make six units. Two of them, four units, are kept: the fifth unit stays unused
  // rather than holding half a pair.
  field.SetValue("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");  // SetValue cuts the same way
  EXPECT_EQ(field.Value(), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
  // Sent to the panel, not to a named element; it reaches the field because typing left the focus
  // there.
  panel.SendKey(Key::Backspace);  // removes a whole character
  EXPECT_EQ(field.Value(), "\xF0\x9F\x98\x80");
}

TEST_F(ControlsTest, WithoutNotifyAndUnchangedValuesRaiseNoChange) {
  auto& field = Named<TextField>("field");
  auto& toggle = Named<Toggle>("toggle");
  auto& slider = Named<Slider>("slider");
  WatchText();
  int others = 0;
  hooks += panel.Root().On<ChangeEvent<bool>>([&](ChangeEvent<bool>&) { ++others; });
  hooks += panel.Root().On<ChangeEvent<float>>([&](ChangeEvent<float>&) { ++others; });
  field.SetValueWithoutNotify("quiet");
  // The value is already there, set silently, so setting it again isn't a change.
  field.SetValue("quiet");
  toggle.SetValueWithoutNotify(true);
  toggle.SetValue(true);
  slider.SetValueWithoutNotify(3);
  slider.SetValue(3);
  slider.SetValue(50);  // clamped to the high value, 10
  slider.SetValue(70);  // still 10: unchanged
  EXPECT_TRUE(changes.empty());
  // The one event is the slider going from 3 to 10; 70 is clamped to 10 before it is compared.
  EXPECT_EQ(others, 1);
  EXPECT_FLOAT_EQ(slider.Value(), 10);
}

TEST_F(ControlsTest, EnterSubmitsUnlessPrevented) {
  auto& field = Named<TextField>("chat");
  int submits = 0;
  hooks += field.On<NavigationSubmitEvent>([&](NavigationSubmitEvent&) { ++submits; });
  bool prevent = false;
  hooks += field.On<KeyDownEvent>([&](KeyDownEvent& e) {
    if (prevent) e.PreventDefault();
  });
  ui.Type("chat", "hi");
  ui.PressKey(Key::Enter);
  ui.PressKey(Key::NumpadEnter);
  // Space as a key press neither submits nor adds text, so the value stays "hi".
  ui.PressKey(Key::Space);
  prevent = true;
  // The handler prevents the default action of the key, which is where the submit comes from, so
  // the count stays at 2.
  ui.PressKey(Key::Enter);
  EXPECT_EQ(submits, 2);
  EXPECT_EQ(field.Value(), "hi");
}

TEST_F(ControlsTest, ButtonClicksOnlyWhenReachable) {
  auto& button = Named<Button>("ok");
  int clicks = 0;
  hooks += button.OnClick([&] { ++clicks; });
  ui.Click("ok");  // no rectangle: aimed at it
  button.SetLayout({10, 10, 80, 30});
  ui.Click("ok");  // at its centre
  button.Focus();
  ui.PressKey(Key::Enter);  // a submit on a focused button is a click
  EXPECT_EQ(clicks, 3);

  button.SetEnabled(false);
  ui.Click("ok");
  // Enabled again so that the hidden display alone has to block the next click.
  button.SetEnabled(true);
  button.InlineStyle().display = Display::None;
  ui.Click("ok");
  EXPECT_EQ(clicks, 3);

  // Caught by hand because the kind and the message are checked too; ADD_FAILURE covers the case
  // where nothing is thrown.
  try {
    ui.Click("missing");
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Argument);
    EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos);
  }
}

TEST_F(ControlsTest, DropdownSetChoicesKeepsOrClearsSilently) {
  auto& dropdown = Named<Dropdown>("language");
  WatchText();
  dropdown.SetChoices({"en", "es", "ro"});
  ui.Choose("language", 2);
  EXPECT_EQ(dropdown.Value(), "ro");
  dropdown.SetChoices({"ro", "en"});  // still a choice: kept, at its new index
  EXPECT_EQ(dropdown.Value(), "ro");
  EXPECT_EQ(dropdown.Index(), 0);
  dropdown.SetChoices({"de"});  // gone: cleared
  EXPECT_EQ(dropdown.Value(), "");
  EXPECT_EQ(dropdown.Index(), -1);
  // Only the user's choice notified; replacing the choices raised nothing, even when it cleared
  // the value.
  EXPECT_EQ(changes, std::vector<std::string>{">ro"});
  // "de" is the only choice left, so index 1 and "fr" are both refused.
  EXPECT_THROW(dropdown.SetIndex(1), Error);
  EXPECT_THROW(dropdown.SetValue("fr"), Error);
}

TEST_F(ControlsTest, SliderFollowsADraggedPointer) {
  auto& volume = Named<SliderInt>("volume");
  volume.SetRange(0, 100);
  // The track runs from x 100 to 300 for values 0 to 100, so its centre at 200 gives 50.
  volume.SetLayout({100, 0, 200, 20});
  ui.Press("volume", 0);  // at the centre: half way
  EXPECT_EQ(volume.Value(), 50);
  ui.MoveTo(0, {500, 10});  // captured: follows past the end, clamped
  EXPECT_EQ(volume.Value(), 100);
  ui.Release(0, {500, 10});
  // x 100 would mean 0, so an unchanged 100 shows that the drag has ended.
  ui.MoveTo(0, {100, 10});  // released: no longer follows
  EXPECT_EQ(volume.Value(), 100);
  // An integer slider rounds to the nearest value: 24.6 becomes 25.
  ui.Slide("volume", 24.6f);
  EXPECT_EQ(volume.Value(), 25);
  Named<Toggle>("notASlider");
  EXPECT_THROW(ui.Slide("notASlider", 1), Error);
}

TEST_F(ControlsTest, ToggleFlipsOnClick) {
  auto& toggle = Named<Toggle>("music");
  std::vector<bool> seen;
  hooks += toggle.On<ChangeEvent<bool>>([&](ChangeEvent<bool>& e) { seen.push_back(e.newValue); });
  ui.Click("music");
  ui.Click("music");
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(ControlsTest, PasswordFieldShowsTheMask) {
  auto& password = Named<TextField>("password");
  password.SetPassword(true, U'\u2022');
  // Five bytes but four characters, so four mask characters are shown while the value keeps the
  // real text.
  password.SetValue("p\xC3\xA4ss");
  EXPECT_EQ(password.DisplayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  EXPECT_EQ(password.Value(), "p\xC3\xA4ss");
}

}  // namespace
}  // namespace Kelvox::Platform
