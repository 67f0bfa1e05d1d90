/*
 * Builds the list of map effects from a stored record and spawns it into a scene. FromJson turns a
 * record into placements, and Load fetches the asset by its fixed name. Place walks the list,
 * instantiates each loaded template under a new node and takes its rotation from Orientation.
 */
#include "world/OriginalMapEffectsData.h"

#include "platform/assets/JsonRecord.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "world/OriginalSkillEffect.h"
#include "world/WorldTypes.h"

namespace Kelvox::World {

using Platform::Quat;
using Platform::Vec3;

std::unique_ptr<OriginalMapEffectsData> OriginalMapEffectsData::FromJson(const Platform::JsonRecord& record) {
  auto data = std::make_unique<OriginalMapEffectsData>();
  data->placements = record.List("placements", [](const Platform::JsonRecord& placement) {
    return Placement{placement.Text("effect"),  placement.Text("tag"),  placement.Vector("position"),
                     placement.Float("yaw"),    placement.Float("pitch"), placement.Float("roll"),
                     placement.Reference<Platform::Template>("template")};
  });
  return data;
}

Platform::AssetRef<OriginalMapEffectsData> OriginalMapEffectsData::Load() {
  return WorldTypes::Load<OriginalMapEffectsData>(ResourceName);
}

// Rotations do not commute, so the order of the factors is part of what the stored angles mean. A
// yaw of 90 becomes -90 about forward.
Quat OriginalMapEffectsData::Orientation(const Placement& placement) {
  return Quat::AngleAxis(-placement.yaw, Vec3::Forward()) * Quat::AngleAxis(placement.pitch, Vec3::Right()) *
         Quat::AngleAxis(placement.roll, Vec3::Up());
}

Platform::SceneObject& OriginalMapEffectsData::Place(Platform::SceneObject& map) const {
  Platform::Scene& scene = map.OwnerScene();
  // Each call adds another node, so a second call on the same map duplicates the effects.
  Platform::SceneObject& node = scene.CreateObject(std::string(NodeName), &map);
  for (const Placement& placement : placements) {
    const Platform::Template* effect = placement.effectTemplate.Get();
    if (effect == nullptr) continue;
    Platform::SceneObject& instance = effect->Instantiate(scene, &node, Vec3::Zero(), Quat::Identity());
    instance.SetLocalPosition(placement.position);
    instance.SetLocalRotation(Orientation(placement));
    instance.SetName(placement.tag + " " + placement.effect);
    for (OriginalSkillEffect* skill : instance.GetComponentsInChildren<OriginalSkillEffect>(true)) {
      // Without this the effect's LateUpdate would destroy the instance once its lifetime had
      // passed.
      skill->SetPersistent(true);
    }
  }
  return node;
}

}  // namespace Kelvox::World
