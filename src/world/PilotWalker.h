#pragma once
// A first-person walker for checking a map's walkability by hand: it walks over two adjacent sector masks (one
// cell per world unit, each mask's cell (0, 0) at its origin) with the "Map pilot" actions, stopping at blocked
// and water cells. A test scene places it in place of the player.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/assets/AssetRef.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Vec2Int.h"
#include "platform/core/Vec3.h"
#include "platform/input/InputActionMap.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "world/WalkerActions.h"

namespace Kelvox::Pilot {

class PilotWalker : public Platform::Component {
 public:
  static constexpr int SectorSize = 256;
  static constexpr size_t AttributeHeaderSize = 6;
  static constexpr size_t MaskSize = AttributeHeaderSize + SectorSize * SectorSize;
  static constexpr std::string_view ActionMapName = "Map pilot";
  static constexpr float WalkSpeed = 6;
  static constexpr float SprintSpeed = 12;
  static constexpr float LookDegreesPerUnit = World::WalkerActions::LookDegreesPerUnit;
  static constexpr float PitchLimit = World::WalkerActions::PitchLimit;
  static constexpr float GroundedFall = -3;
  static constexpr float Gravity = 18;
  static constexpr float TerminalFall = -35;
  static constexpr float SpawnYaw = 90;

  void Configure(Platform::SceneObject* view, Platform::AssetRef<Platform::TextAsset> westAttributes,
                 Platform::AssetRef<Platform::TextAsset> eastAttributes, Platform::Vec2Int westOrigin,
                 Platform::Vec2Int eastOrigin, Platform::Vec3 spawn);

  // Walkable when either mask covers the point's cell with neither the blocked nor the water bit.
  bool IsWalkable(Platform::Vec3 point) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  // The mask's bytes, or empty (not walkable anywhere) when it is absent or of another length.
  std::span<const uint8_t> MaskOf(const Platform::AssetRef<Platform::TextAsset>& asset, bool warnAbsent) const;
  void Cache(bool warnAbsent);
  static bool WalkableIn(std::span<const uint8_t> mask, Platform::Vec2Int origin, int64_t x, int64_t z);
  void BuildInput();
  void ResetToSpawn();

  Platform::Ref<Platform::SceneObject> view_;
  Platform::AssetRef<Platform::TextAsset> westAttributes_;
  Platform::AssetRef<Platform::TextAsset> eastAttributes_;
  Platform::Vec2Int westOrigin_{};
  Platform::Vec2Int eastOrigin_{};
  Platform::Vec3 spawn_{};
  Platform::Ref<Platform::CharacterController> controller_;
  std::span<const uint8_t> westMask_;
  std::span<const uint8_t> eastMask_;
  std::unique_ptr<Platform::InputActionMap> input_;
  World::WalkerActions actions_{};
  float verticalSpeed_ = 0;
  float pitch_ = 0;
};

}  // namespace Kelvox::Pilot
