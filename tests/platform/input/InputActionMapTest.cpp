/*
 * Checks how an action map turns keyboard and mouse state into action values. Tests feed the
 * devices directly, then call Frame so that the input system takes the events in, and read the
 * actions afterwards. The fixture's map starts enabled with one movement action bound to two sets
 * of four keys, and tests add further actions as they need them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Error.h"
#include "platform/input/InputActionMap.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

namespace Kelvox::Platform {
namespace {

class InputActionMapTest : public ::testing::Test {
 protected:
  InputActionMapTest() {
    // The pointer is kept while tests add more actions, so the map must not move its existing
    // actions when it grows.
    move = &map.AddValue("Move");
    map.AddComposite2D(*move, "<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d");
    map.AddComposite2D(*move, "<Keyboard>/upArrow", "<Keyboard>/downArrow", "<Keyboard>/leftArrow",
                       "<Keyboard>/rightArrow");
    map.Enable();
  }
  // Frame times run 0, 0.02, 0.04 and so on, because the counter rises after its use.
  void Frame() { input.BeginFrame(frame++ * 0.02); }

  // Must stay first: the device references and the map are initialised from it, and members are
  // built in the order of declaration. Both devices have to exist from the start, since their
  // pointers are dereferenced.
  InputSystem input;
  Keyboard& keyboard = *input.CurrentKeyboard();
  Mouse& mouse = *input.CurrentMouse();
  InputActionMap map{"Map preview", input};
  InputAction* move = nullptr;
  int frame = 0;
};

TEST_F(InputActionMapTest, CompositeIsDigitalAndNormalized) {
  struct Case {
    std::vector<Key> held;
    Vec2 expected;
  };
  // W with D gives (1, 1), which scaled to length 1 is about (0.707, 0.707).
  const float d = std::sqrt(0.5f);
  // In the last row both vectors have length 1, and the composite that was added first keeps the
  // tie.
  const Case cases[] = {
      {{}, {0, 0}},
      {{Key::W}, {0, 1}},
      {{Key::S}, {0, -1}},
      {{Key::W, Key::D}, {d, d}},
      {{Key::S, Key::A}, {-d, -d}},
      {{Key::W, Key::S}, {0, 0}},
      {{Key::LeftArrow}, {-1, 0}},
      {{Key::A, Key::UpArrow}, {-1, 0}},  // two composites: the longer vector wins, not their sum
  };
  for (const Case& c : cases) {
    for (Key key : c.held) keyboard.Press(key);
    Frame();
    const Vec2 value = move->ReadValue<Vec2>();
    EXPECT_NEAR(value.x, c.expected.x, 1e-6f) << "case " << (&c - cases);
    EXPECT_NEAR(value.y, c.expected.y, 1e-6f) << "case " << (&c - cases);
    // Releasing the keys and running a frame clears the state, so no key carries over into the
    // next case.
    for (Key key : c.held) keyboard.Release(key);
    Frame();
  }
}

TEST_F(InputActionMapTest, ButtonsAndPassThroughsReadTheirControls) {
  InputAction& look = map.AddPassThrough("Look", "<Mouse>/delta");
  InputAction& hold = map.AddButton("Hold to look", "<Mouse>/rightButton");
  InputAction& zoom = map.AddPassThrough("Zoom", "<Mouse>/scroll/y");
  InputAction& sprint = map.AddButton("Sprint", "<Keyboard>/leftShift");
  // This first frame sets the starting position, so the delta below is (14 - 10, 7 - 10) = (4,
  // -3).
  mouse.MoveTo({10, 10});
  Frame();
  mouse.MoveTo({14, 7});
  mouse.SetButton(MouseButton::Right, true);
  mouse.Scroll(-2);
  keyboard.Press(Key::LeftShift);
  Frame();
  EXPECT_EQ(look.ReadValue<Vec2>(), (Vec2{4, -3}));
  EXPECT_TRUE(hold.IsPressed());
  EXPECT_TRUE(hold.WasPressedThisFrame());
  EXPECT_FLOAT_EQ(zoom.ReadValue<float>(), -2);
  EXPECT_TRUE(sprint.WasPressedThisFrame());
  // A frame without events: the button is still held, but its press edge and the scroll amount
  // last for one frame only.
  Frame();
  EXPECT_TRUE(hold.IsPressed());
  EXPECT_FALSE(hold.WasPressedThisFrame());
  EXPECT_FLOAT_EQ(zoom.ReadValue<float>(), 0);
}

TEST_F(InputActionMapTest, DisabledMapReadsNothing) {
  InputAction& attack = map.AddButton("Basic attack", "<Keyboard>/space");
  keyboard.Press(Key::Space);
  keyboard.Press(Key::W);
  Frame();
  // Disabling takes effect at once, with no frame in between. The keyboard keeps its state
  // meanwhile, so enabling the map again shows Space as held without a new press.
  map.Disable();
  EXPECT_FALSE(attack.IsPressed());
  EXPECT_FALSE(attack.WasPressedThisFrame());
  EXPECT_EQ(move->ReadValue<Vec2>(), Vec2{});
  map.Enable();
  EXPECT_TRUE(attack.IsPressed());
}

TEST_F(InputActionMapTest, MissingDeviceReadsNothing) {
  InputAction& cursor = map.AddPassThrough("Cursor", "<Mouse>/position");
  mouse.MoveTo({3, 4});
  keyboard.Press(Key::D);
  Frame();
  // Without the removal the actions would read (3, 4) and (1, 0). Both must fall to zero at once,
  // before another frame.
  input.RemoveDevice(DeviceKind::Mouse);
  input.RemoveDevice(DeviceKind::Keyboard);
  EXPECT_EQ(cursor.ReadValue<Vec2>(), Vec2{});
  EXPECT_EQ(move->ReadValue<Vec2>(), Vec2{});
}

TEST_F(InputActionMapTest, UnknownPathsAreArgumentErrorsAndAddNothing) {
  // These cover an unknown key, an unknown device, missing angle brackets, an axis that position
  // lacks, a child of a button, a device without a control, and an empty path.
  const char* paths[] = {"<Keyboard>/notakey", "<Gamepad>/buttonSouth", "Keyboard/w", "<Mouse>/position/z",
                         "<Mouse>/leftButton/x", "<Mouse>", ""};
  for (const char* path : paths) {
    try {
      map.AddButton("Bad", path);
      ADD_FAILURE() << path;
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Argument) << path;
    }
  }
  EXPECT_EQ(map.FindAction("Bad"), nullptr);
  // The first three parts are valid and the last is not. The call must throw, and the bindings
  // made earlier must go on working.
  EXPECT_THROW(map.AddComposite2D(*move, "<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/dee"), Error);
  keyboard.Press(Key::W);
  Frame();
  EXPECT_EQ(move->ReadValue<Vec2>(), (Vec2{0, 1}));
}

TEST_F(InputActionMapTest, ReadingTheWrongValueTypeIsAnError) {
  InputAction& cursor = map.AddPassThrough("Cursor", "<Mouse>/position");
  // The type is checked against the action even when there is no input, so a mismatch shows up on
  // the first read.
  EXPECT_THROW(cursor.ReadValue<float>(), Error);
  EXPECT_THROW(move->ReadValue<float>(), Error);
  InputAction& reset = map.AddButton("Reset", "<Keyboard>/R");  // paths ignore ASCII case
  EXPECT_THROW(reset.ReadValue<Vec2>(), Error);
  keyboard.Press(Key::R);
  Frame();
  EXPECT_FLOAT_EQ(reset.ReadValue<float>(), 1);
}

}  // namespace
}  // namespace Kelvox::Platform
