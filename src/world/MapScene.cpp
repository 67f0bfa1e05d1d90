/*
 * Builds a map scene from its JSON description: the map with its sectors, the practice dummy, the
 * player with camera and model, and the UI document with its picker. The builder runs these steps
 * in a fixed order and hands results on through its map, target and walker pointers. Named content
 * that does not load costs a warning and that one part, while a malformed description throws and
 * ends the build. Register makes Build known to the scene manager under the builder name.
 */
#include "world/MapScene.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "content/PatchContent.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/JsonRecord.h"
#include "platform/assets/Template.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Terrain.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiLayout.h"
#include "world/MapPicker.h"
#include "world/PlayableWarriorProfile.h"
#include "world/PracticeTarget.h"
#include "world/WarriorPlayer.h"
#include "world/WarriorStrike.h"
#include "world/WorldMap.h"
#include "world/WorldTypes.h"
#include "world/WorldWalker.h"

namespace Kelvox::World {

namespace {

using Platform::JsonRecord;
using Platform::Quat;
using Platform::SceneObject;
using Platform::Vec3;

// The first T in the object's tree, or null. Further matches are ignored, so a template with
// several colliders contributes just one.
template <class T>
T* FirstBelow(const SceneObject& object) {
  const std::vector<T*> found = object.GetComponentsInChildren<T>(true);
  return found.empty() ? nullptr : found.front();
}

// An empty name means the part was not asked for and gives null without a load. Callers test the
// name as well, so that they warn only about content that was named but did not load.
template <class T>
Platform::AssetRef<T> Content(const std::string& name) {
  return name.empty() ? Platform::AssetRef<T>{} : WorldTypes::Load<T>(name);
}

// The scene's parts, built in an order where each finds what it is wired to.
class Builder {
 public:
  Builder(Platform::Scene& scene, const JsonRecord& description) : scene_(scene), description_(description) {}

  // The order matters: the player is wired to the map and the dummy, and the document's picker to
  // the map and the walker. A step that does not run leaves its pointer null, and the null is
  // passed on. The document is built in every case, so the picker exists even without a layout.
  void Run() {
    description_.Object("map", [this](const JsonRecord& map) { BuildMap(map); });
    description_.Object("dummy", [this](const JsonRecord& dummy) { BuildDummy(dummy); });
    description_.Object("player", [this](const JsonRecord& player) { BuildPlayer(player); });
    BuildDocument(description_.Text("document"));
  }

 private:
  void Missing(std::string_view what, std::string_view name) const {
    Platform::Log::Warning(fmt::format("Map {}: the {} {} is missing; the scene goes without it", scene_.Name(),
                                       what, name));
  }

  // The origin is either empty, which stands for a default point, or exactly two numbers. It and
  // the sector size are checked before the first object is created.
  void BuildMap(const JsonRecord& record) {
    const std::vector<int32_t> origin = record.IntList("origin");
    if (!origin.empty() && origin.size() != 2) {
      throw Platform::Error(Platform::ErrorKind::Json, "map.origin must hold a server x and y");
    }
    const float sectorSize = record.Float("sectorSize");
    // Every query of a map would fail on a sector size that is not positive: such a map is not built at all.
    if (record.Has("sectors") && !(sectorSize > 0)) {
      // The condition is written as a negated "greater than zero", so NaN is refused along with
      // zero and negative sizes.
      throw Platform::Error(Platform::ErrorKind::Json, "map.sectorSize must be a positive number of units");
    }
    SceneObject& object = scene_.CreateObject(std::string(MapScene::MapObjectName));
    // Sectors are built before the WorldMap component exists, because Configure takes the finished
    // list by move.
    std::vector<WorldMap::Sector> sectors = record.List("sectors", [&](const JsonRecord& entry) {
      return BuildSector(entry, sectorSize, object);
    });
    const std::string serverMask = record.Text("serverMask");
    auto server = Content<Platform::TextAsset>(serverMask);
    if (!serverMask.empty() && !server) Missing("server mask", serverMask);
    map_ = &object.AddComponent<WorldMap>();
    map_->Configure(scene_.Name(), origin.empty() ? Platform::Vec2Int{} : Platform::Vec2Int{origin[0], origin[1]},
                    sectorSize, std::move(sectors), std::move(server));
  }

  // The grid is required; the mask and the terrain are optional. A sector without terrain keeps an
  // empty terrain reference but still enters the list.
  WorldMap::Sector BuildSector(const JsonRecord& entry, float sectorSize, SceneObject& map) {
    const std::vector<int32_t> grid = entry.IntList("grid");
    if (grid.size() != 2) throw Platform::Error(Platform::ErrorKind::Json, "map.sectors[].grid must hold x and z");
    WorldMap::Sector sector;
    sector.grid = {grid[0], grid[1]};
    const std::string mask = entry.Text("mask");
    sector.attributes = Content<Platform::TextAsset>(mask);
    if (!mask.empty() && !sector.attributes) Missing("sector mask", mask);
    entry.Object("terrain", [&](const JsonRecord& terrain) {
      SceneObject& ground = scene_.CreateObject(fmt::format("Sector {},{}", grid[0], grid[1]), &map);
      // Grid cells become world positions by plain scaling: cell 2, -1 with a sector size of 100
      // lies at x 200, z -100.
      ground.SetPosition({static_cast<float>(grid[0]) * sectorSize, 0, static_cast<float>(grid[1]) * sectorSize});
      sector.terrain = Platform::Ref<Platform::Terrain>(&ground.AddComponent<Platform::Terrain>(
          terrain.Int("resolution"), terrain.Vector("size"), terrain.FloatList("heights")));
    });
    return sector;
  }

  void BuildDummy(const JsonRecord& record) {
    const std::string name = record.Text("template");
    const auto shape = Content<Platform::Template>(name);
    if (!shape) {
      Missing("practice dummy", name);
      return;
    }
    SceneObject& dummy = shape->Instantiate(scene_, nullptr, record.Vector("position"),
                                            Quat::Euler(0, record.Float("yaw"), 0));
    dummy.SetName(std::string(MapScene::DummyObjectName));
    target_ = FirstBelow<PracticeTarget>(dummy);
    // A template may bring its own PracticeTarget; a second one is added only when it has none.
    if (target_ == nullptr) target_ = &dummy.AddComponent<PracticeTarget>();
    // Either argument is null when the template has no such component.
    target_->Configure(FirstBelow<Platform::MeshRenderer>(dummy),
                       FirstBelow<Platform::BoxCollider>(dummy));
  }

  // Creates the player in two stages. The body, camera and walker are made in every case; the
  // warrior, its model and its strike follow only if the profile loads and names a visual.
  void BuildPlayer(const JsonRecord& record) {
    const Vec3 spawn = record.Vector("spawn");
    // Facing as the walker's reset turns it, so the first frame and a reset agree.
    const Quat facing = Quat::Euler(0, WorldWalker::SpawnYaw, 0);
    SceneObject& player = scene_.CreateObject(std::string(MapScene::PlayerObjectName));
    player.SetPosition(spawn);
    player.SetRotation(facing);
    player.AddComponent<Platform::CharacterController>();

    SceneObject& view = scene_.CreateObject(std::string(MapScene::CameraObjectName), &player);
    Platform::Camera::Fields lens;
    lens.main = true;
    // The 60 applies when a camera entry lacks the field; without a camera entry the lens keeps
    // its own default.
    record.Object("camera", [&](const JsonRecord& camera) { lens.fieldOfView = camera.Float("fieldOfView", 60); });
    auto& camera = view.AddComponent<Platform::Camera>(lens);

    const std::string profileName = record.Text("profile");
    const auto profile = Content<PlayableWarriorProfile>(profileName);
    // A profile that loads without a visual is reported like one that does not load, since neither
    // can show a warrior.
    if (!profileName.empty() && !(profile && profile->visual)) Missing("player profile or its model", profileName);
    WarriorPlayer* warrior = profile && profile->visual ? &player.AddComponent<WarriorPlayer>() : nullptr;
    walker_ = &player.AddComponent<WorldWalker>();
    walker_->Configure(&view, map_, spawn);
    // Without a warrior the player is a bare walker, and the picker then treats the scene as a
    // preview.
    if (warrior == nullptr) return;

    SceneObject& model = profile->visual->Instantiate(scene_, &player, spawn, facing);
    model.SetName(std::string(WarriorPlayer::ModelName));
    auto* strike = FirstBelow<WarriorStrike>(model);
    if (strike == nullptr) strike = &model.AddComponent<WarriorStrike>();
    // The target is null when the scene has no dummy.
    strike->Configure(&player, target_, BladeSamples(record));
    // Left until last because the warrior needs the walker, the camera and the strike, all made
    // after it.
    warrior->Configure(walker_, map_, &camera, strike, profile->walkSpeed, profile->runSpeed);
  }

  // Blade sample points in the player's space.
  std::vector<Vec3> BladeSamples(const JsonRecord& record) const {
    std::vector<Vec3> samples;
    // An absent or null "blade" gives no samples; any other value that is not a list throws.
    const auto it = record.Raw().find("blade");
    if (it == record.Raw().end() || it->is_null()) return samples;
    if (!it->is_array()) throw Platform::Error(Platform::ErrorKind::Json, "player.blade must be a list of points");
    for (const nlohmann::json& point : *it) {
      // Vector reads a named field, so each bare point is wrapped in a small record of its own.
      // The wrapper keeps the source and asset name of the outer record.
      samples.push_back(JsonRecord(nlohmann::json{{"blade", point}}, record.Source(), record.AssetName()).Vector("blade"));
    }
    return samples;
  }

  void BuildDocument(const std::string& layoutName) {
    SceneObject& object = scene_.CreateObject(std::string(MapScene::DocumentObjectName));
    auto& document = object.AddComponent<Platform::UiDocument>();
    if (const auto layout = Content<Platform::TextAsset>(layoutName)) {
      try {
        Platform::UiLayout::Parse(layout->Text()).Build(document.Root());
      } catch (const Platform::Error& error) {
        Platform::Log::Warning(fmt::format("Map {}: the UI layout {} is not valid ({}); the document stays empty",
                                           scene_.Name(), layoutName, error.what()));
      }
    } else if (!layoutName.empty()) {
      Missing("UI layout", layoutName);
    }
    auto& picker = object.AddComponent<MapPicker>();
    picker.Configure(map_, walker_);
    // The link goes both ways: the picker pauses and resets the walker, and the walker asks the
    // picker whether a point lies over UI.
    if (walker_ != nullptr) walker_->ConfigureWarriorInput(&picker);
  }

  // Both references are borrowed, so a Builder must not outlive the scene or the record; Build
  // uses it as a temporary.
  Platform::Scene& scene_;
  const JsonRecord& description_;
  WorldMap* map_ = nullptr;
  WorldWalker* walker_ = nullptr;
  PracticeTarget* target_ = nullptr;
};

}  // namespace

void MapScene::Build(Platform::Scene& scene, const nlohmann::json& description) {
  // Comes before the Builder because its content is loaded through WorldTypes.
  WorldTypes::Register();
  const JsonRecord record(description, Platform::Runtime::Current().Get<Platform::BuiltinResources>(),
                          scene.Path());
  Builder(scene, record).Run();
}

void MapScene::Register(Platform::SceneManager& scenes) { scenes.RegisterBuilder(std::string(BuilderName), &Build); }

}  // namespace Kelvox::World
