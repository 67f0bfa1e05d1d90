#pragma once
// A sword combo as data: one motion per swing, in order, with its input windows and the blade positions its
// clip's sample events refer to by index. The ground combo has 4 swings, the mounted one 3.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Platform {
class JsonRecord;
}

namespace Kelvox::World {

class SwordCombatData : public Platform::Asset {
 public:
  // The one-handed ground combo, loaded by the inventory.
  static constexpr std::string_view ResourceName = "KelvoxWarriorSword";
  // The default mounted combo.
  static constexpr std::string_view MountedResourceName = "KelvoxWarriorMountedSword";
  // The animator parameter that shows an equipped combo.
  static constexpr std::string_view StanceParameter = "SwordEquipped";
  static constexpr std::string_view TypeName = "SwordCombatData";
  static constexpr int GroundSwings = 4;
  static constexpr int MountedSwings = 3;

  // Blade positions in the actor's space.
  struct Segment {
    Platform::Vec3 grip{};
    Platform::Vec3 tip{};
  };
  struct Motion {
    // Seconds: normalised clip time × duration is the time within the swing.
    float duration = 0;
    // From this time on a combo press counts.
    float preInput = 0;
    // From this time on a press starts the next swing at once instead of queueing it.
    float directInput = 0;
    // After this time a press is ignored.
    float inputLimit = 0;
    std::vector<Segment> hits;
  };

  std::vector<Motion> combo;

  static std::unique_ptr<SwordCombatData> FromJson(const Platform::JsonRecord& record);
  static Platform::AssetRef<SwordCombatData> Load(std::string_view name);

  // "Sword Combo " + (i + 1).
  static std::string ComboState(int swing);
  // "Mounted Sword Combo " + (i + 1).
  static std::string MountedState(int swing);
};

}  // namespace Kelvox::World
