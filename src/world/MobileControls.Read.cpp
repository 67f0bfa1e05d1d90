// Gesture reading: which touch owns the stick or the attack button, which are the two free world fingers, and
// how they become the stick vector, taps, camera orbit and pinch zoom of one frame.
#include "world/MobileControls.h"

#include <cmath>

#include "platform/app/Application.h"
#include "platform/app/Screen.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Mouse.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Panel.h"

namespace Kelvox::World {

namespace {

using Platform::TouchPhase;
using Platform::Vec2;

// Squared once here so that distances can be compared through SqrMagnitude without a square root.
constexpr float TapSlopSquared = MobileControls::TapSlop * MobileControls::TapSlop;

}  // namespace

// Screen y grows upwards and panel y downwards, so y is flipped before the panel scales the point:
// on a screen 1000 high, y 900 becomes 100. With no panel the flipped pixel position is returned
// unscaled.
Vec2 MobileControls::PanelPoint(Vec2 screen) const {
  const Platform::Panel* panel = root_ ? root_->GetPanel() : nullptr;
  const auto height = static_cast<float>(Platform::Runtime::Current().Get<Platform::Screen>().Height());
  const Vec2 topLeft{screen.x, height - screen.y};
  return panel != nullptr ? panel->ScreenToPanel(topLeft) : topLeft;
}

bool MobileControls::Attached() const {
  const Platform::Element* root = root_.Get();
  return root != nullptr && root->GetPanel() != nullptr;
}

bool MobileControls::BlocksWorld(Vec2 screen) const { return blocksWorld_ && blocksWorld_(screen); }

// Move and AttackHeld are copied at the end from state that lasts between frames, while
// AttackPressed, Tap, Orbit and Zoom start fresh in each frame. Leaving the world, an inactive
// caller, a detached root or an open menu drops every hold, and a finger still down then has no
// role until it touches again.
MobileControls::Frame MobileControls::Read(bool active) {
  Frame frame;
  const Platform::Element* menu = menu_.Get();
  if (!inWorld_ || !active || !Attached() || (menu != nullptr && menu->HasClass(MenuOpenClass))) {
    Reset();
    return frame;
  }
  Platform::Runtime& runtime = Platform::Runtime::Current();
  const auto touches = runtime.Get<Platform::InputSystem>().Touches().ActiveTouches();
  if (touches.empty()) ReleaseLostTouches();
  for (const Platform::Touch& touch : touches) {
    const Vec2 point = PanelPoint(touch.position);
    switch (touch.phase) {
      case TouchPhase::Began:
        Begin(touch.id, point, touch.position, touch.time, frame);
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        End(touch, point, frame);
        break;
      case TouchPhase::Moved:
        if (touch.id == moveFinger_) {
          UpdateStick(point);
        } else if (touch.id == first_.Id) {
          Drag(first_, second_, point, frame);
        } else if (touch.id == second_.Id) {
          Drag(second_, first_, point, frame);
        }
        break;
      case TouchPhase::Stationary:
        break;
    }
  }
  // Runs after the touches, so a finger that began in this frame claims a control before the mouse
  // can, and before move_ is copied, so mouse movement counts in the same frame.
  if (runtime.Get<Platform::Application>().Platform() == Platform::PlatformKind::Desktop) ReadMouseControls(frame);
  frame.Move = move_;
  frame.AttackHeld = attackFinger_ != 0;
  return frame;
}

// With no touch left on the screen, no touch can still own a role: a lost touch-up must not leave the stick, the
// attack button or a world finger stuck. What the mouse holds stays held.
void MobileControls::ReleaseLostTouches() {
  if (moveFinger_ != MouseControl) ReleaseControl(moveFinger_);
  if (attackFinger_ != MouseControl) ReleaseControl(attackFinger_);
  first_ = {};
  second_ = {};
}

void MobileControls::Reset() {
  ReleaseControl(moveFinger_);
  ReleaseControl(attackFinger_);
  first_ = {};
  second_ = {};
}

// Id 0 marks a free slot, so a touch with that id is refused. The controls are asked first and the
// world only afterwards, which keeps a finger on the stick from also turning the camera. A third
// world finger gets no role.
void MobileControls::Begin(int32_t id, Vec2 point, Vec2 screen, double time, Frame& frame) {
  if (id == 0 || id == moveFinger_ || id == attackFinger_ || id == first_.Id || id == second_.Id) return;
  if (BeginControl(id, point, frame)) return;
  if (BlocksWorld(screen)) return;
  Finger finger{id, point, point, time, false};
  if (first_.Id == 0) {
    first_ = finger;
  } else if (second_.Id == 0) {
    second_ = finger;
  } else {
    return;
  }
  // Two fingers never make a tap.
  if (first_.Id != 0 && second_.Id != 0) first_.Dragging = second_.Dragging = true;
}

// Claims a control only when it is the picked element itself and has no owner yet. The knob
// ignores picking, so a touch on it still picks the stick.
bool MobileControls::BeginControl(int32_t id, Vec2 point, Frame& frame) {
  Platform::Panel* panel = root_ ? root_->GetPanel() : nullptr;
  if (panel == nullptr) return false;
  const Platform::Element* picked = panel->Pick(point);
  if (picked == nullptr) return false;
  if (picked == stick_.Get() && moveFinger_ == 0) {
    moveFinger_ = id;
    UpdateStick(point);
    return true;
  }
  if (Platform::Element* attack = attack_.Get(); picked == attack && attackFinger_ == 0) {
    attackFinger_ = id;
    attack->AddClass(PressedClass);
    frame.AttackPressed = true;
    return true;
  }
  return false;
}

void MobileControls::UpdateStick(Vec2 point) {
  const Platform::Element* stick = stick_.Get();
  Platform::Element* knob = knob_.Get();
  if (stick == nullptr) return;
  const float radius = stick->Layout().width * StickRadiusShare;
  // Written as a negation so that NaN fails too, as do zero and negative widths; the previous
  // stick vector then stays as it was.
  if (!(radius > 0) || !std::isfinite(radius)) return;
  Vec2 offset = (point - stick->WorldBound().Center()) / radius;
  const float length = offset.Magnitude();
  // Past the rim only the direction counts: a point 3 radii right and 4 up has length 5 and
  // becomes (0.6, -0.8) in panel axes, which ends as a move of (0.6, 0.8).
  if (length > 1) offset = offset / length;
  if (knob != nullptr) {
    knob->AddClass(StickHeldClass);
    knob->InlineStyle().translate = offset * radius;
  }
  const float strength = offset.Magnitude();
  // Inside the dead zone the stick gives nothing, which also keeps a zero length out of the
  // division below. Outside it the strength is rescaled to start at 0 on the zone's edge and reach
  // 1 at the rim, so there is no jump.
  if (!(strength > StickDeadZone)) {
    move_ = {};
    return;
  }
  // Panel y grows downwards; the stick's forward is up.
  move_ = Vec2{offset.x, -offset.y} / strength * ((strength - StickDeadZone) / (1 - StickDeadZone));
}

// With a second finger down the change in distance becomes zoom: with the other at (0, 0), a move
// from (3, 4) to (6, 8) adds 5 times ZoomFactor. When both fingers move in one frame, the second
// is measured against the first one's updated point, so the two parts add up to the whole change.
void MobileControls::Drag(Finger& finger, const Finger& other, Vec2 point, Frame& frame) {
  if (other.Id != 0) {
    frame.Zoom += (Vec2::Distance(point, other.Point) - Vec2::Distance(finger.Point, other.Point)) * ZoomFactor;
  } else if (finger.Dragging) {
    frame.Orbit += Vec2{point.x - finger.Point.x, finger.Point.y - point.y} * OrbitFactor;
  } else if ((point - finger.Start).SqrMagnitude() > TapSlopSquared) {
    // The whole way travelled so far counts at once.
    finger.Dragging = true;
    frame.Orbit += Vec2{point.x - finger.Start.x, finger.Start.y - point.y} * OrbitFactor;
  }
  // Updated even below the slop, because a second finger may land at any time and the pinch then
  // measures from here.
  finger.Point = point;
}

void MobileControls::End(const Platform::Touch& touch, Vec2 point, Frame& frame) {
  if (ReleaseControl(touch.id)) return;
  Finger* slot = touch.id == first_.Id ? &first_ : touch.id == second_.Id ? &second_ : nullptr;
  // A free slot also has id 0 and would match a touch with that id, hence the extra test.
  if (slot == nullptr || touch.id == 0) return;
  const Finger finger = *slot;
  *slot = {};
  // The slop is tested again because the lifting position may lie further off than the last
  // reported move. A cancelled touch is no tap, and neither is the finger left over from a pinch,
  // whose Dragging stays set.
  const bool tap = touch.phase == TouchPhase::Ended && !finger.Dragging &&
                   touch.time - finger.StartedAt <= TapSeconds &&
                   (point - finger.Start).SqrMagnitude() <= TapSlopSquared;
  // The tap is given in screen coordinates, unlike the gesture points, and the world test is
  // repeated because a window may have come under the finger since it landed.
  if (tap && !BlocksWorld(touch.position)) frame.Tap = touch.position;
}

// Returns true only if the id owned a control, which lets End stop there instead of looking for a
// world finger.
bool MobileControls::ReleaseControl(int32_t id) {
  if (id == 0) return false;
  if (id == moveFinger_) {
    moveFinger_ = 0;
    move_ = {};
    if (Platform::Element* knob = knob_.Get()) {
      knob->RemoveClass(StickHeldClass);
      knob->InlineStyle().translate = Vec2{};
    }
    return true;
  }
  if (id == attackFinger_) {
    attackFinger_ = 0;
    if (Platform::Element* attack = attack_.Get()) attack->RemoveClass(PressedClass);
    return true;
  }
  return false;
}

// The mouse only holds the stick and the attack button here; the desktop input handles clicks, orbit and zoom.
void MobileControls::ReadMouseControls(Frame& frame) {
  const Platform::Mouse* mouse = Platform::Runtime::Current().Get<Platform::InputSystem>().CurrentMouse();
  if (mouse == nullptr || !mouse->IsPressed(Platform::MouseButton::Left)) {
    ReleaseControl(MouseControl);
    return;
  }
  const Vec2 point = PanelPoint(mouse->Position());
  // Only the frame of the press can claim a control, so a button pressed elsewhere and dragged
  // over the stick does not grab it.
  if (mouse->WasPressedThisFrame(Platform::MouseButton::Left)) {
    BeginControl(MouseControl, point, frame);
  } else if (moveFinger_ == MouseControl) {
    UpdateStick(point);
  }
}

}  // namespace Kelvox::World
