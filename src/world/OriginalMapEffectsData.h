#pragma once
// The fixed effects of the first map: each placement names an effect template (carrying an OriginalSkillEffect),
// a tag, a position and yaw, pitch and roll in degrees. Place puts them, persistent, under one node of the map.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"
#include "platform/assets/Template.h"
#include "platform/core/Quat.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Platform {
class JsonRecord;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class OriginalMapEffectsData : public Platform::Asset {
 public:
  static constexpr std::string_view ResourceName = "KelvoxA1MapEffects";
  static constexpr std::string_view TypeName = "OriginalMapEffectsData";
  static constexpr std::string_view NodeName = "Original A1 map effects";

  struct Placement {
    std::string effect;
    std::string tag;
    Platform::Vec3 position{};
    float yaw = 0;
    float pitch = 0;
    float roll = 0;
    // The member "template" of the stored record.
    Platform::AssetRef<Platform::Template> effectTemplate;
  };

  std::vector<Placement> placements;

  static std::unique_ptr<OriginalMapEffectsData> FromJson(const Platform::JsonRecord& record);
  // Null when the content holds none or it does not load.
  static Platform::AssetRef<OriginalMapEffectsData> Load();

  // Rz(-yaw) × Rx(pitch) × Ry(roll), degrees about the forward, right and up axes.
  static Platform::Quat Orientation(const Placement& placement);
  // Creates the node under `map` and one named, persistent instance per placement whose template loaded.
  Platform::SceneObject& Place(Platform::SceneObject& map) const;
};

}  // namespace Kelvox::World
