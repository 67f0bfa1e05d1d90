#pragma once
// A playable race: its model template, skill data, sword combos, walking speeds and the clip swaps of each
// weapon kind it can hold. One asset per race, "KelvoxPlayable" + class name + race number.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"
#include "platform/assets/Template.h"
#include "world/SwordCombatData.h"
#include "world/WarriorSkillData.h"

namespace Kelvox::Platform {
class JsonRecord;
}

namespace Kelvox::World {

class PlayableWarriorProfile : public Platform::Asset {
 public:
  static constexpr std::string_view ResourcePrefix = "KelvoxPlayable";
  static constexpr std::string_view TypeName = "PlayableWarriorProfile";
  static constexpr int FirstRace = 1;
  static constexpr int LastRace = 7;

  struct WeaponMotion {
    // A weapon kind such as "SWORD" or "FAN".
    std::string kind;
    // Either may be null.
    Platform::AssetRef<SwordCombatData> ground{};
    Platform::AssetRef<SwordCombatData> mounted{};
    // Element i of baseClips is replaced by element i of clips while this weapon is held.
    std::vector<Platform::AssetRef<Platform::AnimationClip>> baseClips;
    std::vector<Platform::AssetRef<Platform::AnimationClip>> clips;
  };

  // The model template, carrying the strike driver.
  Platform::AssetRef<Platform::Template> visual{};
  Platform::AssetRef<WarriorSkillData> skills{};
  Platform::AssetRef<SwordCombatData> sword{};
  Platform::AssetRef<SwordCombatData> mountedSword{};
  // Units per second.
  float walkSpeed = 0;
  float runSpeed = 0;
  std::vector<WeaponMotion> weapons;

  static std::unique_ptr<PlayableWarriorProfile> FromJson(const Platform::JsonRecord& record);

  // By race mod 4: "Warrior", "Ninja", "Sura", "Shaman" (a negative remainder gives "Warrior").
  static std::string_view ClassName(int race);
  // "KelvoxPlayable" + class name + race.
  static std::string ResourceNameOf(int race);
  // Races 1 to 7 through the content loader; other races null.
  static Platform::AssetRef<PlayableWarriorProfile> Find(int race);
  // Race 0 always; otherwise a profile with a model and skill data, which for odd races also lists a weapon
  // motion.
  static bool IsAvailable(int race);
};

}  // namespace Kelvox::World
