#pragma once
// The player object's input router: once a frame it merges the touch HUD's frame with the desktop actions of
// "Map preview" and routes camera, world clicks, attacks and movement. With a local player on the same object
// movement goes to it; without one the walker is a free-look preview that walks itself. It also holds the
// teleports the online shell uses (back to the spawn, to a server point) and is the scene's player anchor.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/core/Vec2.h"
#include "platform/core/Vec2Int.h"
#include "platform/core/Vec3.h"
#include "platform/input/InputActionMap.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "world/MobileControls.h"
#include "world/PlayerAnchor.h"
#include "world/WalkerActions.h"

namespace Kelvox::World {

class MapPicker;
class WarriorPlayer;
class WorldMap;

class WorldWalker : public Platform::Component, public PlayerAnchor {
 public:
  static constexpr std::string_view ActionMapName = "Map preview";
  static constexpr float WalkSpeed = 6;
  static constexpr float RunSpeed = 12;
  static constexpr float LookDegreesPerUnit = WalkerActions::LookDegreesPerUnit;
  static constexpr float PitchLimit = WalkerActions::PitchLimit;
  static constexpr float SpawnYaw = 90;
  static constexpr float FallLimit = -20;
  // Squared joystick length past which the player runs (the stick pushed beyond 0.7).
  static constexpr float RunStickSquared = 0.49f;
  // A 2D vector shorter than this (squared) counts as zero.
  static constexpr float ZeroSquared = 1e-10f;
  // Movement probes: no sub-step longer than this, and never more sub-steps than the cap (a hitch with a huge
  // velocity must not loop without bound).
  static constexpr float SubStepLength = 0.25f;
  static constexpr int MaxSubSteps = 4096;
  static constexpr float GroundedFall = -3;
  static constexpr float Gravity = 18;
  static constexpr float TerminalFall = -35;
  // Height above the ground a server teleport puts the feet at.
  static constexpr float PlaceLift = 0.08f;

  // Online handlers. The click handler gets the screen point (pixels, origin bottom left) and answers whether it
  // took the click; the attack handler is told whether the attack went down this frame.
  using ClickHandler = std::function<bool(Platform::Vec2 screen)>;
  using AttackHandler = std::function<void(bool pressedThisFrame)>;
  using CancelHandler = std::function<void()>;

  // Fills what the scene otherwise holds; also takes the character controller of the object.
  void Configure(Platform::SceneObject* view, WorldMap* map, Platform::Vec3 spawn);
  // The scene entry whose touch controls, text focus and pointer test the walker reads (null for none). Takes the
  // local player of the object again, so a player added after the walker is routed too.
  void ConfigureWarriorInput(MapPicker* picker);

  // On world entry (true, with the shell's handlers) and on leaving it (false); any handler may be null.
  void SetOnline(bool online, ClickHandler clickActor, AttackHandler attackActor, CancelHandler cancel);
  bool Online() const { return online_; }

  // Teleports to a server point: false, leaving the player where it is, when no sector holds the point.
  bool PlaceAtServer(Platform::Vec2Int point);
  // Back to the spawn, facing yaw 90, camera level; resets the local player when there is one.
  void ResetPreview();

  // While paused no input is routed (the HUD is still read, as inactive).
  bool Paused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }

  // One move probed against walkability in sub-steps, with gravity; returns the horizontal distance moved over
  // `step`. A step that is not positive, or a velocity or step that is not finite, moves nothing and returns 0.
  float MoveOnMap(Platform::Vec3 velocity, float step);

  Platform::Vec3 Spawn() const { return spawn_; }
  WorldMap* Map() const { return map_.Get(); }
  WarriorPlayer* Warrior() const { return warrior_.Get(); }
  MapPicker* Picker() const { return picker_.Get(); }
  float VerticalSpeed() const { return verticalSpeed_; }
  float Pitch() const { return pitch_; }

  Platform::SceneObject& AnchorObject() override { return Object(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void TakeComponents();
  void BuildInput();
  void AddWarriorActions();
  bool Blocked() const;
  MobileControls::Frame ReadTouch(bool blocked) const;
  void RouteWarrior(WarriorPlayer& warrior, const MobileControls::Frame& touch);
  void RouteAttack(WarriorPlayer& warrior, const MobileControls::Frame& touch, Platform::Vec2 movement);
  void RoutePreview(const MobileControls::Frame& touch);
  Platform::Vec2 Movement(const MobileControls::Frame& touch) const;
  bool Running(const MobileControls::Frame& touch) const;
  void ClickWorld(Platform::Vec2 screen);
  // Walks the preview itself: 6 or 12 units per second along the walker's own axes.
  void Advance(Platform::Vec2 input, bool running, float step);
  static bool IsZero(Platform::Vec2 v) { return v.SqrMagnitude() < ZeroSquared; }
  float FrameStep() const;

  Platform::Ref<Platform::SceneObject> view_;
  Platform::Ref<WorldMap> map_;
  Platform::Vec3 spawn_{};
  Platform::Ref<MapPicker> picker_;
  Platform::Ref<Platform::CharacterController> controller_;
  Platform::Ref<WarriorPlayer> warrior_;
  std::unique_ptr<Platform::InputActionMap> input_;
  WalkerActions walking_{};
  Platform::InputAction* click_ = nullptr;
  Platform::InputAction* cursor_ = nullptr;
  Platform::InputAction* zoom_ = nullptr;
  Platform::InputAction* attack_ = nullptr;
  float verticalSpeed_ = 0;
  float pitch_ = 0;
  bool paused_ = false;
  bool online_ = false;
  ClickHandler onlineClick_;
  AttackHandler onlineAttack_;
  CancelHandler cancelApproach_;
};

}  // namespace Kelvox::World
