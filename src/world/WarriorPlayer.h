#pragma once
// The local player character, apart from its animator: the movement model (direct input, click-to-move, skill
// charges) and facing, the third-person camera with collision and shake, the race model, and the entry points
// through which the online features start attacks, combos, skills, emotions, fishing, mining, riding and death.
// The animator work goes to the current model's strike driver. The input router calls Tick once a frame; the
// camera is placed late in the frame, after animation.
//
// Sources: movement and actions in WarriorPlayer.cpp; camera and ground clicks in WarriorPlayer.Camera.cpp;
// race models and weapons in WarriorPlayer.Race.cpp.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/assets/AssetRef.h"
#include "platform/core/Random.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "world/PlayableWarriorProfile.h"
#include "world/SwordCombatData.h"
#include "world/WarriorSkillData.h"
#include "world/WarriorStrike.h"

namespace Kelvox::World {

class WorldMap;
class WorldWalker;

class WarriorPlayer : public Platform::Component {
 public:
  static constexpr float InitialYaw = 90;
  static constexpr float InitialPitch = 27;
  static constexpr float InitialDistance = 5.4f;
  static constexpr float Reach = 0.12f;
  static constexpr float PonyWalkSpeed = 2.9163752f;
  static constexpr float PonyRunSpeed = 7.4066963f;
  static constexpr float TurnDegreesPerSecond = 840;
  // Squared speeds below which the player neither turns nor counts as trying to move.
  static constexpr float TurnSquared = 0.0001f;
  static constexpr float StuckTrySquared = 0.01f;
  static constexpr float StuckSpeed = 0.05f;
  static constexpr float FaceSquared = 0.001f;
  static constexpr float ChargeStopShort = 0.8f;
  static constexpr float ChargeMinDuration = 0.1f;
  static constexpr int ShakeEventKind = 2;

  // Camera.
  static constexpr float OrbitDegreesPerUnit = 0.15f;
  static constexpr float MinPitch = 8;
  static constexpr float MaxPitch = 75;
  static constexpr float ZoomStep = 1.5f;
  static constexpr float MinDistance = 4;
  static constexpr float InitialZoomLimit = 20;
  static constexpr float FarZoomLimit = 35;
  static constexpr float NearZoomLimit = 25;
  static constexpr float WideFieldOfView = 75;
  static constexpr float PivotHeight = 1;
  static constexpr float RidingPivotHeight = 1.65f;
  static constexpr float CameraRadius = 0.22f;
  static constexpr float CameraClearance = 0.1f;
  static constexpr float CameraNearest = 0.2f;
  static constexpr float CameraEaseRate = 12;
  static constexpr double ShakeFramesPerSecond = 60;
  static constexpr float ShakeUnit = 0.001f;
  // Casts from the camera skip this layer (the bridge decks' own colliders).
  static constexpr int IgnoredLayer = 2;
  static constexpr float ClickDistance = 100;
  static constexpr float DeckTolerance = 0.55f;

  static constexpr std::string_view ModelName = "Warrior model";

  using SkillEventCallback = WarriorStrike::SkillEventCallback;
  using ContactTest = WarriorStrike::ContactTest;
  // Quest cinema's camera override: true when it placed the camera itself this frame.
  using CameraOverride = std::function<bool(Platform::Camera& camera)>;

  // The shake's random source starts from the runtime's clock; SeedShake makes it reproducible.
  WarriorPlayer();

  // Fills what the scene otherwise holds.
  void Configure(WorldWalker* walker, WorldMap* map, Platform::Camera* camera, WarriorStrike* strike,
                 float walkSpeed, float runSpeed);
  void SeedShake(uint64_t seed) { waveRandom_ = Platform::Random(seed); }

  // Driven each frame by the input router.
  void Tick(float inputX, float inputY, bool running, float step);
  void Orbit(float dx, float dy);
  void Zoom(float amount);
  // Click-to-move: a ray from the camera through the screen point (pixels, origin bottom left) onto terrain, or
  // onto a bridge model over a deck, where the map is walkable.
  void ClickGround(Platform::Vec2 screen);

  // Race and equipment.
  bool SelectRace(int race, Platform::AssetRef<PlayableWarriorProfile> profile);
  void SetSword(Platform::AssetRef<SwordCombatData> combo);
  void SetWeaponKind(std::string_view kind, Platform::AssetRef<SwordCombatData> oneHanded);
  bool RidePony(int race);
  void SetRidingSkill(int grade, int level);
  void SetFishingRod(bool equipped);
  void PlayFishing(std::string_view motion);
  void SetMining(bool active);
  void SetDead(bool dead);
  void SetMobileCameraOptions(bool farZoom, bool wideFov);

  // Actions; the attack entries answer whether the model started the attack.
  bool Attack();
  bool AttackOnline(Platform::Vec3 direction, ContactTest onContact);
  void ContinueSwordCombo();
  void InterruptAttack();
  bool CastSkill(Platform::Vec3 direction, Platform::AssetRef<WarriorSkillData> data,
                 const WarriorSkillData::Skill& definition, const WarriorSkillData::Variant* variant,
                 SkillEventCallback callback);
  // Answers whether the model started the emotion.
  bool PlayEmotion(std::string_view command);
  // The motion is the emotion command too; an empty motion counts as none.
  bool PlayPairedEmotion(std::string_view motion, Platform::Vec3 towards);
  void GoTo(Platform::Vec3 point, float stoppingDistance);
  void ClearDestination() { destination_.reset(); }
  void ResetPlayer();

  // Read by others.
  Platform::SceneObject* RiderVisual() const;
  bool IsAttacking() const;
  bool HasDestination() const { return destination_.has_value(); }
  std::optional<Platform::Vec3> Destination() const { return destination_; }
  bool RidingMilitaryHorse() const;
  int Race() const { return race_; }
  bool RidingPony() const { return ridingPony_; }
  WarriorStrike* Strike() const { return strike_.Get(); }
  const PlayableWarriorProfile* ClassProfile() const { return classProfile_.Get(); }
  float WalkSpeed() const { return walkSpeed_; }
  float RunSpeed() const { return runSpeed_; }
  float Yaw() const { return yaw_; }
  float Pitch() const { return pitch_; }
  float Distance() const { return distance_; }
  float CameraDistance() const { return cameraDistance_; }
  float ZoomLimit() const { return zoomLimit_; }
  float ChargeRemaining() const { return chargeRemaining_; }
  Platform::Vec3 ShakeOffset() const { return waveOffset_; }

  // Hooks. While fishing owns the player, movement is refused and each attempt raises FishingMovementRequested.
  bool FishingActive = false;
  std::function<void()> FishingMovementRequested;
  CameraOverride QuestCamera;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  Platform::Vec3 Velocity(Platform::Vec2 input, bool running, float step);
  void TurnTowards(Platform::Vec3 velocity, float step);
  void Face(Platform::Vec3 direction);
  void PlaceCamera(Platform::Camera& camera, float step);
  Platform::Vec3 Shake(double now);
  bool OnGroundOrDeck(const Platform::RaycastHit& hit) const;
  void StartShake(const WarriorSkillData::Event& event);
  void SwapModel(int race, const PlayableWarriorProfile* profile);
  static double Now();

  Platform::Ref<WorldWalker> walker_;
  Platform::Ref<WorldMap> map_;
  Platform::Ref<Platform::Camera> view_;
  Platform::Ref<WarriorStrike> strike_;
  float walkSpeed_ = 0;
  float runSpeed_ = 0;
  Platform::Ref<WarriorStrike> defaultStrike_;
  Platform::AssetRef<PlayableWarriorProfile> classProfile_;
  float defaultWalk_ = 0;
  float defaultRun_ = 0;
  bool defaultsKept_ = false;
  int race_ = 0;
  bool ridingPony_ = false;
  float yaw_ = InitialYaw;
  float pitch_ = InitialPitch;
  float distance_ = InitialDistance;
  float cameraDistance_ = InitialDistance;
  std::optional<Platform::Vec3> destination_;
  float reach_ = Reach;
  double waveUntil_ = 0;
  float chargeRemaining_ = 0;
  float chargeSpeed_ = 0;
  int32_t wavePower_ = 0;
  int64_t waveFrame_ = -1;
  Platform::Vec3 waveOffset_{};
  Platform::Random waveRandom_;
  float zoomLimit_ = InitialZoomLimit;
  float normalFov_ = 0;
};

}  // namespace Kelvox::World
