/*
 * Runs a UI document inside a started runtime and feeds it through the input devices, so that a
 * click travels from the device through the event system to a panel's button. The fixture builds
 * one document with one button and journals its clicks. Device changes become visible when a frame
 * runs, so the tests step frames between feeding input and checking the result. Others cover
 * screen scaling, scheduled callbacks, destruction during a click and input actions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Screen.h"
#include "platform/input/InputActionMap.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiInputModule.h"
#include "platform/ui/UiSystem.h"

namespace Kelvox::Platform::Testing {
namespace {

class UiDocumentTest : public RuntimeFixture {
 protected:
  UiDocumentTest() {
    Start();
    SceneObject& object = Get<SceneManager>().CreateObject("Canvas");
    document = &object.AddComponent<UiDocument>();
    // With the root ignoring pointers, the button is the only thing in this panel that a click can
    // land on.
    document->Root().SetPicking(PickingMode::Ignore);
    button = &document->Root().Add<Button>("OK");
    button->SetName("ok");
    button->SetLayout({100, 100, 200, 50});
    hooks += button->OnClick([this] { journal_.push_back("click"); });
  }
  // Left to the tests to call, because one of them first checks that clicks go nowhere without it.
  void AddEventSystem() {
    SceneObject& events = Get<SceneManager>().CreateObject("Mobile UI events");
    events.AddComponent<UiEventSystem>();
    events.AddComponent<UiInputModule>();
  }
  // A click fed as the mouse reports it: screen pixels, origin bottom left.
  void ClickAt(Vec2 topLeft) {
    Mouse& mouse = *Get<InputSystem>().CurrentMouse();
    // The y axis is flipped here: on a screen 720 high, a point 120 from the top is fed as 600.
    mouse.MoveTo({topLeft.x, static_cast<float>(Get<Screen>().Height()) - topLeft.y});
    mouse.SetButton(MouseButton::Left, true);
    Frames(1);
    mouse.SetButton(MouseButton::Left, false);
    Frames(1);
  }

  UiDocument* document = nullptr;
  Button* button = nullptr;
  Subscriptions hooks;
};

TEST_F(UiDocumentTest, DeviceInputReachesThePanelOnlyWithAnEventSystem) {
  Frames(1);
  ClickAt({150, 120});
  EXPECT_TRUE(journal_.empty());
  AddEventSystem();
  ClickAt({150, 120});
  EXPECT_EQ(journal_, std::vector<std::string>{"click"});
}

TEST_F(UiDocumentTest, TouchesAndScalingFollowTheScreen) {
  AddEventSystem();
  auto settings = std::make_shared<PanelSettings>();
  settings->scaleMode = PanelSettings::ScaleMode::ScaleWithScreenSize;
  settings->referenceResolution = {1280, 720};
  // A match of 1 lets the height govern: 1440 / 720 gives a scale of 2, and 2560 / 2 gives the
  // layout width of 1280.
  settings->match = 1;
  document->SetSettings(settings);
  Get<Screen>().SetSize(2560, 1440);
  Frames(1);
  EXPECT_EQ(document->GetPanel().LayoutSize(), (Vec2{1280, 720}));
  // The button's centre (200, 125) in panel units is (400, 250) on this screen, (400, 1190) from the bottom.
  Touchscreen& touches = Get<InputSystem>().Touches();
  const int32_t id = touches.Begin({400, 1190});
  Frames(1);
  touches.End(id);
  Frames(1);
  EXPECT_EQ(journal_, std::vector<std::string>{"click"});
}

TEST_F(UiDocumentTest, SchedulesRunOnTheRuntimesUnscaledTime) {
  int ran = 0;
  Get<FrameTime>().SetTimeScale(0);  // a paused game does not stop the UI
  ScheduledItem item = button->Schedule([&] { ++ran; }, 20);
  // The first frame reaches 16 ms, short of the 20 ms delay; the second reaches 32 ms and runs the
  // callback.
  Frames(1, 0.016);
  EXPECT_EQ(ran, 0);
  Frames(1, 0.016);
  EXPECT_EQ(ran, 1);
}

TEST_F(UiDocumentTest, ADestroyedDocumentLeavesTheUiSystem) {
  AddEventSystem();
  Frames(1);
  ASSERT_EQ(Get<UiSystem>().Panels().size(), 1u);
  // The handler destroys the document that owns the clicked button in the middle of its click. The
  // subscriptions in hooks then outlive the button.
  hooks += button->OnClick([this] { document->Object().Destroy(); });
  ClickAt({150, 120});
  EXPECT_TRUE(Get<UiSystem>().Panels().empty());
  EXPECT_EQ(journal_, std::vector<std::string>{"click"});
}

TEST_F(UiDocumentTest, ActionMapsReadTheRuntimesDevices) {
  InputActionMap map("Map preview");
  InputAction& f6 = map.AddButton("Toggle", "<Keyboard>/f6");
  map.Enable();
  // The press is queued: the action sees it after the next frame begins, reports it as new for
  // that one frame, and stays pressed because no release follows.
  Get<InputSystem>().CurrentKeyboard()->Press(Key::F6);
  EXPECT_FALSE(f6.WasPressedThisFrame());
  Frames(1);
  EXPECT_TRUE(f6.WasPressedThisFrame());
  Frames(1);
  EXPECT_FALSE(f6.WasPressedThisFrame());
  EXPECT_TRUE(f6.IsPressed());
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
