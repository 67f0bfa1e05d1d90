/*
 * Turns a frame's input into calls: Update reads the touch frame, stops when blocked, then goes to
 * RouteWarrior or RoutePreview depending on whether warrior_ is set. The input map is built at the
 * first enable, and the raw action pointers refer to actions inside it, so they are cleared
 * together with it. Preview movement ends in MoveOnMap, which cuts a step short at the first
 * unwalkable probe and carries verticalSpeed_ from call to call. Teleports set the position
 * directly with the controller off and zero that speed, so an earlier fall does not continue.
 */
#include "world/WorldWalker.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Quat.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "world/MapPicker.h"
#include "world/WarriorPlayer.h"
#include "world/WorldMap.h"

namespace Kelvox::World {

using Platform::Vec2;
using Platform::Vec3;

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Runs `place` with the controller off, so it does not fight the teleport.
template <class F>
void WithControllerOff(Platform::CharacterController* controller, F&& place) {
  if (controller != nullptr) controller->SetEnabled(false);
  place();
  if (controller != nullptr) controller->SetEnabled(true);
}

}  // namespace

void WorldWalker::Configure(Platform::SceneObject* view, WorldMap* map, Vec3 spawn) {
  view_ = Platform::Ref(view);
  map_ = Platform::Ref(map);
  spawn_ = spawn;
  controller_ = Platform::Ref(Object().GetComponent<Platform::CharacterController>());
}

void WorldWalker::ConfigureWarriorInput(MapPicker* picker) {
  picker_ = Platform::Ref(picker);
  TakeComponents();
  // Before the first enable input_ is null and BuildInput adds these actions itself. The click_
  // test keeps a second call from adding them twice.
  if (input_ && warrior_ && click_ == nullptr) AddWarriorActions();
}

void WorldWalker::SetOnline(bool online, ClickHandler clickActor, AttackHandler attackActor, CancelHandler cancel) {
  online_ = online;
  onlineClick_ = std::move(clickActor);
  onlineAttack_ = std::move(attackActor);
  cancelApproach_ = std::move(cancel);
}

// ---- lifecycle ----------------------------------------------------------------------------------------------------

void WorldWalker::Awake() { TakeComponents(); }

void WorldWalker::TakeComponents() {
  controller_ = Platform::Ref(Object().GetComponent<Platform::CharacterController>());
  warrior_ = Platform::Ref(Object().GetComponent<WarriorPlayer>());
}

void WorldWalker::BuildInput() {
  input_ = std::make_unique<Platform::InputActionMap>(std::string(ActionMapName));
  walking_ = WalkerActions::AddTo(*input_);
  if (warrior_) AddWarriorActions();
}

void WorldWalker::AddWarriorActions() {
  // click_ also serves as the sign that all four actions exist, so they are added together.
  click_ = &input_->AddButton("Move to ground", "<Mouse>/leftButton");
  cursor_ = &input_->AddPassThrough("Cursor", "<Mouse>/position");
  zoom_ = &input_->AddPassThrough("Zoom", "<Mouse>/scroll/y");
  attack_ = &input_->AddButton("Basic attack", "<Keyboard>/space");
}

void WorldWalker::OnEnable() {
  if (!input_) BuildInput();
  input_->Enable();
}

void WorldWalker::OnDisable() {
  if (input_) input_->Disable();
}

void WorldWalker::OnDestroy() {
  // Destroying the map destroys its actions, so the pointers into it are cleared below.
  input_.reset();
  walking_ = {};
  click_ = cursor_ = zoom_ = attack_ = nullptr;
}

// ---- routing ------------------------------------------------------------------------------------------------------

float WorldWalker::FrameStep() const {
  return static_cast<float>(Platform::Runtime::Current().Get<Platform::FrameTime>().DeltaTime());
}

bool WorldWalker::Blocked() const {
  if (paused_) return true;
  const MapPicker* picker = picker_.Get();
  return picker != nullptr && picker->TextInputFocused();
}

MobileControls::Frame WorldWalker::ReadTouch(bool blocked) const {
  const MapPicker* picker = picker_.Get();
  MobileControls* touch = picker != nullptr ? picker->TouchControls() : nullptr;
  return touch != nullptr ? touch->Read(!blocked) : MobileControls::Frame{};
}

void WorldWalker::Update() {
  const bool blocked = Blocked();
  // Read ahead of the early return, so that the HUD also gets its inactive read on blocked frames.
  const MobileControls::Frame touch = ReadTouch(blocked);
  if (blocked || !input_) return;
  // Offline only: online, neither the reset action nor a fall below -20 sends the player to the
  // spawn. Routing then goes on in the same frame from the new position.
  if (!online_ && (walking_.reset->WasPressedThisFrame() || Object().Position().y < FallLimit)) ResetPreview();
  if (WarriorPlayer* warrior = warrior_.Get()) {
    // RouteWarrior uses the four warrior actions without null checks, so they must exist before
    // the call.
    if (click_ == nullptr) AddWarriorActions();
    RouteWarrior(*warrior, touch);
  } else {
    RoutePreview(touch);
  }
}

Vec2 WorldWalker::Movement(const MobileControls::Frame& touch) const {
  // A deflected stick replaces the keyboard value; the two are not added.
  return !IsZero(touch.Move) ? touch.Move : walking_.move->ReadValue<Vec2>();
}

bool WorldWalker::Running(const MobileControls::Frame& touch) const {
  return touch.Move.SqrMagnitude() > RunStickSquared || walking_.sprint->IsPressed();
}

void WorldWalker::RouteWarrior(WarriorPlayer& warrior, const MobileControls::Frame& touch) {
  if (!IsZero(touch.Orbit)) warrior.Orbit(touch.Orbit.x, touch.Orbit.y);
  if (touch.Zoom != 0) warrior.Zoom(touch.Zoom);
  if (touch.Tap) ClickWorld(*touch.Tap);

  const Vec2 cursor = cursor_->ReadValue<Vec2>();
  const MapPicker* picker = picker_.Get();
  // The pointer test covers the mouse only; touch orbit, zoom and taps were applied above without
  // it.
  if (picker == nullptr || !picker->BlocksPointer(cursor.x, cursor.y)) {
    const bool looking = walking_.lookHeld->IsPressed();
    if (looking) {
      const Vec2 look = walking_.look->ReadValue<Vec2>();
      warrior.Orbit(look.x, look.y);
    }
    warrior.Zoom(zoom_->ReadValue<float>());
    if (click_->WasPressedThisFrame() && !looking) ClickWorld(cursor);
  }

  const Vec2 movement = Movement(touch);
  // Attacks are routed before Tick, so an attack interrupted by movement has ended when the
  // warrior moves.
  RouteAttack(warrior, touch, movement);
  warrior.Tick(movement.x, movement.y, Running(touch), FrameStep());
}

void WorldWalker::RouteAttack(WarriorPlayer& warrior, const MobileControls::Frame& touch, Vec2 movement) {
  const bool touchAttack = touch.AttackPressed || touch.AttackHeld;
  if (!online_) {
    if (touchAttack || attack_->WasPressedThisFrame()) warrior.Attack();
    return;
  }
  if (touchAttack) {
    // Pressing attack with the stick deflected drops the current approach first. On later held
    // frames the approach is left alone, and the handler receives false.
    if (touch.AttackPressed && !IsZero(touch.Move) && cancelApproach_) cancelApproach_();
    if (onlineAttack_) onlineAttack_(touch.AttackPressed);
  } else if (movement.SqrMagnitude() > 0) {
    // On the desktop, movement wins over the attack key: while a direction is held, space is not
    // passed on.
    if (cancelApproach_) cancelApproach_();
    warrior.InterruptAttack();
  } else if (attack_->IsPressed() || attack_->WasPressedThisFrame()) {
    if (onlineAttack_) onlineAttack_(attack_->WasPressedThisFrame());
  }
}

void WorldWalker::RoutePreview(const MobileControls::Frame& touch) {
  if (!IsZero(touch.Orbit) || walking_.lookHeld->IsPressed()) {
    pitch_ = WalkerActions::Look(Object(), view_.Get(), touch.Orbit + walking_.look->ReadValue<Vec2>(), pitch_);
  }
  Advance(Movement(touch), Running(touch), FrameStep());
}

void WorldWalker::ClickWorld(Vec2 screen) {
  // The online handler has first refusal; a click it does not take becomes a ground click.
  if (onlineClick_ && onlineClick_(screen)) return;
  if (WarriorPlayer* warrior = warrior_.Get()) warrior->ClickGround(screen);
}

void WorldWalker::Advance(Vec2 input, bool running, float step) {
  // Keeps diagonals from being faster: (1, 1) is scaled to length 1. Shorter input stays as it is,
  // so a stick at 0.5 walks at 3 units per second.
  if (input.Magnitude() > 1) input = input.Normalized();
  const float speed = running ? RunSpeed : WalkSpeed;
  const Vec3 velocity = (Object().Right() * input.x + Object().Forward() * input.y) * speed;
  MoveOnMap(velocity, step);
}

// ---- moves and teleports ------------------------------------------------------------------------------------------

float WorldWalker::MoveOnMap(Vec3 velocity, float step) {
  if (!(step > 0) || !std::isfinite(step) || !Finite(velocity)) return 0;
  Vec3 displacement = velocity * step;
  // Two finite factors can still overflow to infinity, so the product is checked as well.
  if (!Finite(displacement)) return 0;
  const Vec3 start = Object().Position();
  WorldMap* map = map_.Get();
  if (map != nullptr) {
    // A move of 0.6 gives ceil(2.4) = 3 probes, at 0.2, 0.4 and 0.6; if the second fails, the move
    // is cut to 0.2. The cap is applied in double, before the cast, because a huge length would
    // not fit in int. A zero move makes no probes, and gravity still applies.
    const double length = std::ceil(static_cast<double>(displacement.Magnitude()) / SubStepLength);
    const int count = static_cast<int>(std::min(length, static_cast<double>(MaxSubSteps)));
    for (int i = 1; i <= count; ++i) {
      if (map->CanWalk(start + displacement * (static_cast<float>(i) / static_cast<float>(count)))) continue;
      displacement = displacement * (static_cast<float>(i - 1) / static_cast<float>(count));
      break;
    }
  }
  Platform::CharacterController* controller = controller_.Get();
  const bool grounded = controller != nullptr && controller->IsGrounded();
  // On the ground a steady -3 keeps pushing the controller down. In the air a 0.02 s step takes -3
  // to -3.36, and max stops the fall at -35 because the speeds are negative.
  verticalSpeed_ = grounded ? GroundedFall : std::max(verticalSpeed_ - Gravity * step, TerminalFall);
  const Vec3 delta = displacement + Vec3::Up() * (verticalSpeed_ * step);
  if (controller != nullptr) {
    controller->Move(delta);
  } else {
    Object().SetPosition(start + delta);
  }
  // The position is read back, so a move shortened by the controller's collisions reports the
  // distance really covered.
  const Vec3 moved = Object().Position() - start;
  return std::sqrt(moved.x * moved.x + moved.z * moved.z) / step;
}

void WorldWalker::ResetPreview() {
  WithControllerOff(controller_.Get(), [&] {
    Object().SetPosition(spawn_);
    Object().SetRotation(Platform::Quat::Euler(0, SpawnYaw, 0));
    if (Platform::SceneObject* view = view_.Get()) view->SetLocalRotation(Platform::Quat::Identity());
    verticalSpeed_ = 0;
    pitch_ = 0;
  });
  if (WarriorPlayer* warrior = warrior_.Get()) warrior->ResetPlayer();
}

bool WorldWalker::PlaceAtServer(Platform::Vec2Int point) {
  WorldMap* map = map_.Get();
  if (map == nullptr) return false;
  const Vec3 ground = map->ToWorld(point);
  float height = 0;
  // Checked before anything is changed, which is what leaves the player in place on failure. A
  // sector without terrain fails here too.
  if (!map->TryGetHeight({ground.x, 0, ground.z}, height)) return false;
  WithControllerOff(controller_.Get(), [&] {
    Object().SetPosition({ground.x, height + PlaceLift, ground.z});
    verticalSpeed_ = 0;
  });
  // Drops a destination chosen before the teleport, which belongs to the old place.
  if (WarriorPlayer* warrior = warrior_.Get()) warrior->ClearDestination();
  return true;
}

}  // namespace Kelvox::World
