/*
 * Builds race profiles from JSON records and looks them up by race number. Find turns the number
 * into a resource name and loads it, and IsAvailable then judges whether the loaded profile holds
 * enough to be played.
 */
#include "world/PlayableWarriorProfile.h"

#include <array>

#include <fmt/format.h>

#include "platform/assets/JsonRecord.h"
#include "world/WorldTypes.h"

namespace Kelvox::World {

namespace {

using Platform::JsonRecord;

constexpr std::array<std::string_view, 4> kClassNames{"Warrior", "Ninja", "Sura", "Shaman"};
constexpr int kAlwaysAvailableRace = 0;

}  // namespace

std::unique_ptr<PlayableWarriorProfile> PlayableWarriorProfile::FromJson(const JsonRecord& record) {
  auto profile = std::make_unique<PlayableWarriorProfile>();
  profile->visual = record.Reference<Platform::Template>("visual");
  profile->skills = record.Reference<WarriorSkillData>("skills");
  profile->sword = record.Reference<SwordCombatData>("sword");
  profile->mountedSword = record.Reference<SwordCombatData>("mountedSword");
  profile->walkSpeed = record.Float("walkSpeed");
  profile->runSpeed = record.Float("runSpeed");
  profile->weapons = record.List("weapons", [](const JsonRecord& weapon) {
    // The values are matched to WeaponMotion's fields by position, so both orders have to change
    // together.
    return WeaponMotion{weapon.Text("kind"), weapon.Reference<SwordCombatData>("ground"),
                        weapon.Reference<SwordCombatData>("mounted"),
                        weapon.References<Platform::AnimationClip>("baseClips"),
                        weapon.References<Platform::AnimationClip>("clips")};
  });
  return profile;
}

std::string_view PlayableWarriorProfile::ClassName(int race) {
  // The remainder keeps the sign of the race: 5 gives 1, "Ninja", while -1 gives -1, which must
  // not become an index.
  const int remainder = race % static_cast<int>(kClassNames.size());
  return remainder < 0 ? kClassNames[0] : kClassNames[static_cast<size_t>(remainder)];
}

std::string PlayableWarriorProfile::ResourceNameOf(int race) {
  return fmt::format("{}{}{}", ResourcePrefix, ClassName(race), race);
}

Platform::AssetRef<PlayableWarriorProfile> PlayableWarriorProfile::Find(int race) {
  // Race 0 has no asset either, which is why IsAvailable answers for it before coming here.
  if (race < FirstRace || race > LastRace) return {};
  return WorldTypes::Load<PlayableWarriorProfile>(ResourceNameOf(race));
}

bool PlayableWarriorProfile::IsAvailable(int race) {
  if (race == kAlwaysAvailableRace) return true;
  const Platform::AssetRef<PlayableWarriorProfile> profile = Find(race);
  if (!profile || !profile->visual || !profile->skills) return false;
  // With no weapon motions listed, race 2 still passes and race 3 does not.
  return race % 2 == 0 || !profile->weapons.empty();
}

}  // namespace Kelvox::World
