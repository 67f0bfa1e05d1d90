#pragma once
// The warrior skills as data: each skill with its tables by level and its variants (per grade or weapon form),
// the named effect templates, the lasting effects of buffs, and the projectile events of releases.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"
#include "platform/assets/Template.h"
#include "platform/assets/Texture.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Platform {
class JsonRecord;
}

namespace Kelvox::World {

class WarriorSkillData : public Platform::Asset {
 public:
  static constexpr std::string_view ResourceName = "KelvoxWarriorSkills";
  static constexpr std::string_view TypeName = "WarriorSkillData";
  // The doctrine whose alternate tables apply, and the one for which mounted skills ignore the level.
  static constexpr int AlternateDoctrine = 2;
  static constexpr int NoDoctrine = 0;

  struct Event {
    int32_t kind = 0;
    int32_t limit = 0;
    int32_t power = 0;
    float time = 0;
    float duration = 0;
    float radius = 0;
    float speed = 0;
    bool follow = false;
    bool process = false;
    std::string effect;
    std::string impact;
    std::string bone;
    Platform::Vec3 position{};
    Platform::Vec3 tip{};
  };
  struct Sound {
    // Seconds after the start.
    float time = 0;
    // An audio key of the map audio.
    std::string sound;
  };
  struct Variant {
    std::string motion;
    std::string icon;
    // The weapon kind the variant needs; empty for any.
    std::string weapon;
    // The animator state of a mounted skill.
    std::string state;
    // Seconds: the skill ends then.
    float duration = 0;
    // The longest charge distance.
    float travel = 0;
    Platform::AssetRef<Platform::Texture2D> image{};
    // Replaces the base clip of the skill's state.
    Platform::AssetRef<Platform::AnimationClip> clip{};
    // Both kept sorted by time.
    std::vector<Event> events;
    std::vector<Sound> sounds;
  };
  struct Skill {
    int32_t id = 0;
    int32_t group = 0;
    int32_t maxHits = 0;
    int32_t requiredLevel = 0;
    std::string name;
    std::string description;
    bool buff = false;
    bool selfTarget = false;
    bool charge = false;
    bool ranged = false;
    bool targeted = false;
    bool toggle = false;
    bool mounted = false;
    bool moving = false;
    bool allyTarget = false;
    bool direct = false;
    std::vector<std::string> weapons;
    float range = 0;
    float splash = 0;
    std::vector<int32_t> costs;
    std::vector<int32_t> cooldowns;
    std::vector<int32_t> durations;
    std::vector<int32_t> alternateCosts;
    std::vector<int32_t> alternateCooldowns;
    std::vector<Variant> variants;

    // The variant at the grade clamped to the variants; null without variants (the skill cannot be cast).
    const Variant* Motion(int grade) const;
    // The first variant for any weapon or for this kind; null when none fits.
    const Variant* ForWeapon(std::string_view weaponKind) const;
    int32_t Cost(int level, int doctrine) const;
    int32_t Cooldown(int level, int doctrine) const;
    // The element at the level clamped to the table; 0 for an empty table.
    static int32_t At(std::span<const int32_t> table, int level);
    // "Warrior Skill " + id.
    static std::string State(int32_t id);

   private:
    int32_t FromTables(std::span<const int32_t> usual, std::span<const int32_t> alternate, int level,
                       int doctrine) const;
  };
  struct Effect {
    std::string name;
    // The member "template" of the stored record.
    Platform::AssetRef<Platform::Template> effectTemplate{};
  };
  struct Loop {
    int32_t flag = 0;
    std::string bone;
    std::string effect;
  };

  std::vector<Skill> skills;
  std::vector<Effect> effects;
  std::vector<Loop> loops;
  std::vector<Event> indexedFlights;

  static std::unique_ptr<WarriorSkillData> FromJson(const Platform::JsonRecord& record);
  static Platform::AssetRef<WarriorSkillData> Load(std::string_view name = ResourceName);

  // The first skill with that id, or null.
  const Skill* Find(int32_t id) const;
  // The template of the first effect entry with that name, or null.
  Platform::AssetRef<Platform::Template> EffectTemplate(std::string_view name) const;
};

}  // namespace Kelvox::World
