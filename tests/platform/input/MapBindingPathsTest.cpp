/*
 * Drives the input system's keyboard and mouse by hand and checks that controls parsed from
 * binding paths read back the expected values. A device is changed first, BeginFrame then starts a
 * new frame, and the control is read last, so the order of these three matters.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "platform/input/InputControl.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

namespace Kelvox::Platform {
namespace {

// Every binding path of the preview and pilot action maps names a control, and the control it names reads the
// device part a user would touch.
TEST(MapBindingPathsTest, EveryPathOfTheMapActionMapsReadsItsControl) {
  struct KeyCase {
    std::string_view path;
    Key key;
  } keys[] = {{"<Keyboard>/w", Key::W},           {"<Keyboard>/s", Key::S},
              {"<Keyboard>/a", Key::A},           {"<Keyboard>/d", Key::D},
              {"<Keyboard>/upArrow", Key::UpArrow}, {"<Keyboard>/downArrow", Key::DownArrow},
              {"<Keyboard>/leftArrow", Key::LeftArrow}, {"<Keyboard>/rightArrow", Key::RightArrow},
              {"<Keyboard>/leftShift", Key::LeftShift}, {"<Keyboard>/r", Key::R},
              {"<Keyboard>/space", Key::Space}};
  InputSystem input;
  // Runs on through the key and mouse steps, so that every frame starts 0.02 later than the one
  // before.
  double time = 0;
  for (const KeyCase& c : keys) {
    const InputControl control = InputControl::Parse(c.path);
    input.CurrentKeyboard()->Press(c.key);
    input.BeginFrame(time += 0.02);
    EXPECT_EQ(control.ReadFloat(input), 1) << c.path;
    // The release leaves no key held when the next path is tried.
    input.CurrentKeyboard()->Release(c.key);
    input.BeginFrame(time += 0.02);
    EXPECT_EQ(control.ReadFloat(input), 0) << c.path;
  }
  Mouse& mouse = *input.CurrentMouse();
  // This frame gives the next one a known start: the delta is then (13, 24) − (10, 20) = (3, 4).
  mouse.MoveTo({10, 20});
  input.BeginFrame(time += 0.02);
  mouse.MoveTo({13, 24});
  mouse.SetButton(MouseButton::Right, true);
  mouse.Scroll(2);
  input.BeginFrame(time += 0.02);
  EXPECT_EQ(InputControl::Parse("<Mouse>/delta").ReadVec2(input), (Vec2{3, 4}));
  EXPECT_EQ(InputControl::Parse("<Mouse>/position").ReadVec2(input), (Vec2{13, 24}));
  EXPECT_EQ(InputControl::Parse("<Mouse>/scroll/y").ReadFloat(input), 2);
  EXPECT_EQ(InputControl::Parse("<Mouse>/rightButton").ReadFloat(input), 1);
  // Shows that the two button paths are told apart.
  EXPECT_EQ(InputControl::Parse("<Mouse>/leftButton").ReadFloat(input), 0);
}

}  // namespace
}  // namespace Kelvox::Platform
