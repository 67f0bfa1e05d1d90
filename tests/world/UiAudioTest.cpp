/*
 * Builds a document of buttons, a label and a text field, sends clicks and typing through it, and
 * counts how often the click and type sounds have played. The counts are running totals over a
 * test, so each expectation builds on the ones before it, and Frames(1) marks where a new frame
 * begins.
 */
#include <gtest/gtest.h>

#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiDriver.h"
#include "world/MapAudioFixture.h"
#include "world/OriginalUiAudio.h"

namespace Kelvox::World {
namespace {

using Platform::Button;
using Platform::Element;

class UiAudioTest : public Testing::MapAudioFixture {
 protected:
  UiAudioTest() {
    StartAudio();
    Platform::SceneObject& object = Scenes().CreateObject("Document");
    document = &object.AddComponent<Platform::UiDocument>();
    object.AddComponent<OriginalUiAudio>();
    Element& root = document->Root();
    float y = 0;
    for (const char* name : {"ok", "loot-3", "shop-slot-1", "quick-slot-2", "cancel"}) AddButton(root, name, y);
    Element& off = root.Add<Element>();
    off.SetName("disabled-group");
    AddButton(off, "disabled", y);
    // The group is disabled rather than the button, so the button is disabled only through its
    // parent.
    off.SetEnabled(false);
    Button& labelled = AddButton(root, "labelled", y);
    labelled.Add<Platform::Label>("Inside").SetName("inside");
    root.Add<Platform::Label>("Title").SetName("title");
    root.Add<Platform::TextField>().SetName("name");
    Frames(1);
  }
  // Moves `y` on by 30 for buttons 20 high, so they do not overlap: "ok" is at 0, "cancel" at 120,
  // "disabled" at 150 and "labelled" at 180.
  Button& AddButton(Element& parent, const char* name, float& y) {
    Button& button = parent.Add<Button>(name);
    button.SetName(name);
    button.SetLayout({0, y, 100, 20});
    y += 30;
    return button;
  }
  // A press and release aimed at the element, as the panel delivers them whatever its enabled state.
  void ClickAimed(std::string_view name) {
    Element& element = Platform::UiDriver(document->Root()).Get(name);
    Platform::PointerEvent event;
    event.position = element.WorldBound().Center();
    document->GetPanel().SendPointer(Platform::PointerEventType::Down, event, &element);
    document->GetPanel().SendPointer(Platform::PointerEventType::Up, event, &element);
  }
  size_t Clicks() const { return Plays("Audio/click"); }

  Platform::UiDocument* document = nullptr;
};

TEST_F(UiAudioTest, ButtonsClickOncePerFrameExceptSilentOnes) {
  Platform::UiDriver ui(document->Root());
  ui.Click("ok");
  EXPECT_EQ(Clicks(), 1u);
  ui.Click("ok");
  EXPECT_EQ(Clicks(), 1u) << "the same button twice in one frame";
  ui.Click("cancel");
  EXPECT_EQ(Clicks(), 2u) << "another button in the same frame";
  Frames(1);
  ui.Click("cancel");
  EXPECT_EQ(Clicks(), 3u) << "the same button in the next frame";
  ui.Click("inside");
  EXPECT_EQ(Clicks(), 4u) << "a click inside a button reaches the button";
  // Each name gets a fresh frame, so the limit of one click per frame cannot be what keeps it
  // silent.
  for (const char* silent : {"loot-3", "shop-slot-1", "quick-slot-2", "disabled", "title"}) {
    Frames(1);
    ClickAimed(silent);
    EXPECT_EQ(Clicks(), 4u) << silent;
  }
  Frames(1);
  // Without this check the silence above could just mean that ClickAimed reaches nothing.
  ClickAimed("ok");
  EXPECT_EQ(Clicks(), 5u) << "the aimed click itself sounds";
}

TEST_F(UiAudioTest, TextChangesTypeOnlyWhenAKeyWentDownThisFrame) {
  Platform::UiDriver ui(document->Root());
  ui.Type("name", "a");
  EXPECT_EQ(Plays("Audio/type"), 0u) << "no key went down";
  Get<Platform::InputSystem>().CurrentKeyboard()->Press(Platform::Key::A);
  // The frame has to advance for the press to count as going down in the current frame.
  Frames(1);
  ui.Type("name", "b");
  EXPECT_EQ(Plays("Audio/type"), 1u);
  // The key is not released, so in this frame it is held but no longer newly pressed.
  Frames(1);
  ui.Type("name", "c");
  EXPECT_EQ(Plays("Audio/type"), 1u) << "a held key is not a key going down";
}

}  // namespace
}  // namespace Kelvox::World
