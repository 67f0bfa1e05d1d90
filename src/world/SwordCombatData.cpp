/*
 * Reads sword combos from JSON records, loads them by name, and names the animator state that
 * belongs to each swing.
 */
#include "world/SwordCombatData.h"

#include <fmt/format.h>

#include "platform/assets/JsonRecord.h"
#include "world/WorldTypes.h"

namespace Kelvox::World {

std::unique_ptr<SwordCombatData> SwordCombatData::FromJson(const Platform::JsonRecord& record) {
  auto data = std::make_unique<SwordCombatData>();
  data->combo = record.List("combo", [](const Platform::JsonRecord& motion) {
    // Values go to Motion's fields by position; swapping two of the times would still compile and
    // change the input windows.
    return Motion{motion.Float("duration"), motion.Float("preInput"), motion.Float("directInput"),
                  motion.Float("inputLimit"), motion.List("hits", [](const Platform::JsonRecord& segment) {
                    return Segment{segment.Vector("grip"), segment.Vector("tip")};
                  })};
  });
  return data;
}

Platform::AssetRef<SwordCombatData> SwordCombatData::Load(std::string_view name) {
  return WorldTypes::Load<SwordCombatData>(name);
}

// Swing 0 gives "Sword Combo 1"; widening before the addition keeps the largest int from
// overflowing.
std::string SwordCombatData::ComboState(int swing) { return fmt::format("Sword Combo {}", int64_t{swing} + 1); }

std::string SwordCombatData::MountedState(int swing) { return fmt::format("Mounted Sword Combo {}", int64_t{swing} + 1); }

}  // namespace Kelvox::World
