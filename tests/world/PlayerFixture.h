#pragma once
// A small flat map with the player object the scenes build: one sector of 256 units (one mask cell per unit)
// with flat ground at height 0, a blocked strip of cells at x = 20, a plank deck at height 5 around (41, 10) under
// a bridge model (a box whose top lies 0.2 above the deck) and a crate around (30, 10) with no deck. The player
// stands at (10, 0, 5) facing +x with a controller, the input router, the local player and the strike rig's
// model; the main camera is the player camera. Input goes through the runtime's own keyboard and mouse.

#include <functional>
#include <string>
#include <vector>

#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "world/MapFixture.h"
#include "world/StrikeFixture.h"
#include "world/WarriorPlayer.h"
#include "world/WorldWalker.h"

namespace Kelvox::World::Testing {

class PlayerFixture : public MapFixtureOf<StrikeFixture> {
 protected:
  static constexpr float BlockedX = 20;
  static constexpr Vec3 DeckCentre{41, 5, 10};
  static constexpr Vec3 CrateCentre{30, 1, 10};
  static constexpr Vec3 Spawn{10, 0, 5};
  static constexpr Platform::Vec2Int Origin{1000, 2000};
  static constexpr float Walk = 2;
  static constexpr float Run = 6;

  // The rig, the map's mask and deck layout, and whatever `extra` adds, in one content set.
  void AdoptPlayerContent(const std::function<void(Platform::PackWriter&)>& extra = {}) {
    AdoptRig({}, "core.pack", [&](Platform::PackWriter& w) {
      SectorMask mask;
      for (int z = 0; z < 256; ++z) mask.Set(static_cast<int>(BlockedX), z, WorldMap::CellBlocked);
      w.AddText("player/mask", mask.bytes);
      const json plank = {-1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0, -1, -1, 0, 1, 1, 0, 1};
      const json layout = {{"surfaces", {{{"name", "plank"}, {"vertices", plank}}}},
                           {"placements", {{{"surface", 0}, {"x", DeckCentre.x}, {"y", DeckCentre.y},
                                            {"z", DeckCentre.z}, {"yaw", 0}, {"pitch", 0}, {"roll", 0}}}}};
      w.AddText("BridgeHeights/kelvox_map_test", layout.dump());
      if (extra) extra(w);
    });
  }

  void BuildMap() {
    MakeMap("kelvox_map_test");
    std::vector<WorldMap::Sector> sectors;
    sectors.push_back(MakeSector({0, 0}, 256, -1, "player/mask"));
    map_->Configure("kelvox_map_test", Origin, 256, std::move(sectors), {});
    bridgeModel_ = &Box("Bridge model", DeckCentre, {2, 0.4f, 2});
    Box("Crate", CrateCentre, {2, 2, 2});
  }

  Platform::BoxCollider& Box(const std::string& name, Vec3 centre, Vec3 size) {
    Platform::SceneObject& object = Scenes().CreateObject(name);
    object.SetPosition(centre);
    Platform::BoxCollider::Fields fields;
    fields.size = size;
    return object.AddComponent<Platform::BoxCollider>(fields);
  }

  // The map, and the player with or without the local player component.
  void BuildPlayer(bool withWarrior = true) {
    AdoptPlayerContent(extra_);
    BuildMap();
    MakeStrike();
    player_->AddComponent<Platform::CharacterController>();
    if (withWarrior) warrior_ = &player_->AddComponent<WarriorPlayer>();
    walker_ = &player_->AddComponent<WorldWalker>();
    camera_ = &AddCamera();
    walker_->Configure(&camera_->Object(), map_, Spawn);
    if (warrior_ != nullptr) {
      warrior_->Configure(walker_, map_, camera_, strike_, Walk, Run);
      warrior_->SeedShake(1);
    }
  }

  Platform::Keyboard& Keys() { return *Get<Platform::InputSystem>().CurrentKeyboard(); }
  Platform::Mouse& TheMouse() { return *Get<Platform::InputSystem>().CurrentMouse(); }
  Vec3 Position() const { return player_->Position(); }
  void PlaceAt(Vec3 position) { player_->SetPosition(position); }

  // Points the camera from `eye` at `target`, so a click at the screen's centre casts straight at it.
  void Aim(Vec3 eye, Vec3 target) {
    camera_->Object().SetPosition(eye);
    camera_->Object().SetRotation(Platform::Quat::LookRotation(target - eye));
  }
  static Platform::Vec2 ScreenCentre() { return {640, 360}; }

  std::function<void(Platform::PackWriter&)> extra_;
  WarriorPlayer* warrior_ = nullptr;
  WorldWalker* walker_ = nullptr;
  Platform::Camera* camera_ = nullptr;
  Platform::BoxCollider* bridgeModel_ = nullptr;
};

}  // namespace Kelvox::World::Testing
