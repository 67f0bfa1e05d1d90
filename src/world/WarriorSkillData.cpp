/*
 * Reads the skill asset from its JSON record and answers lookups by id, name, grade, weapon kind
 * and level. FromJson builds the whole tree through the nested readers, and each variant leaves
 * its reader with events and sounds in time order. Afterwards the lookups search or index the
 * loaded lists without changing them. Indexes are clamped and empty tables give 0, while searches
 * that find nothing give null or an empty reference, which callers must check.
 */
#include "world/WarriorSkillData.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/assets/JsonRecord.h"
#include "world/WorldTypes.h"

namespace Kelvox::World {

namespace {

using Platform::JsonRecord;

// An index clamped to 0 … count − 1 (count > 0).
size_t ClampedIndex(int value, size_t count) {
  // The test for zero comes before the cast, because a negative value would turn into a huge
  // size_t and pick the last element. With count 5, -1 gives 0 and 7 gives 4.
  return value <= 0 ? 0 : std::min(static_cast<size_t>(value), count - 1);
}

WarriorSkillData::Event ReadEvent(const JsonRecord& record) {
  WarriorSkillData::Event event;
  event.kind = record.Int("kind");
  event.limit = record.Int("limit");
  event.power = record.Int("power");
  event.time = record.Float("time");
  event.duration = record.Float("duration");
  event.radius = record.Float("radius");
  event.speed = record.Float("speed");
  event.follow = record.Bool("follow");
  event.process = record.Bool("process");
  event.effect = record.Text("effect");
  event.impact = record.Text("impact");
  event.bone = record.Text("bone");
  event.position = record.Vector("position");
  event.tip = record.Vector("tip");
  return event;
}

WarriorSkillData::Variant ReadVariant(const JsonRecord& record) {
  WarriorSkillData::Variant variant;
  variant.motion = record.Text("motion");
  variant.icon = record.Text("icon");
  variant.weapon = record.Text("weapon");
  variant.state = record.Text("state");
  variant.duration = record.Float("duration");
  variant.travel = record.Float("travel");
  variant.image = record.Reference<Platform::Texture2D>("image");
  variant.clip = record.Reference<Platform::AnimationClip>("clip");
  variant.events = record.List("events", ReadEvent);
  variant.sounds = record.List("sounds", [](const JsonRecord& sound) {
    return WarriorSkillData::Sound{sound.Float("time"), sound.Text("sound")};
  });
  // Drivers walk both in time order.
  std::ranges::stable_sort(variant.events, {}, &WarriorSkillData::Event::time);
  // WarriorStrike stops at the first entry that is not yet due, so one out of order would hold
  // back those behind it. The stable sort keeps the stored order among equal times.
  std::ranges::stable_sort(variant.sounds, {}, &WarriorSkillData::Sound::time);
  return variant;
}

WarriorSkillData::Skill ReadSkill(const JsonRecord& record) {
  WarriorSkillData::Skill skill;
  skill.id = record.Int("id");
  skill.group = record.Int("group");
  skill.maxHits = record.Int("maxHits");
  skill.requiredLevel = record.Int("requiredLevel");
  skill.name = record.Text("name");
  skill.description = record.Text("description");
  skill.buff = record.Bool("buff");
  skill.selfTarget = record.Bool("selfTarget");
  skill.charge = record.Bool("charge");
  skill.ranged = record.Bool("ranged");
  skill.targeted = record.Bool("targeted");
  skill.toggle = record.Bool("toggle");
  skill.mounted = record.Bool("mounted");
  skill.moving = record.Bool("moving");
  skill.allyTarget = record.Bool("allyTarget");
  skill.direct = record.Bool("direct");
  skill.weapons = record.TextList("weapons");
  skill.range = record.Float("range");
  skill.splash = record.Float("splash");
  skill.costs = record.IntList("costs");
  skill.cooldowns = record.IntList("cooldowns");
  skill.durations = record.IntList("durations");
  skill.alternateCosts = record.IntList("alternateCosts");
  skill.alternateCooldowns = record.IntList("alternateCooldowns");
  // The stored order matters: Motion indexes it by grade, ForWeapon takes the first match, and
  // WarriorStrike treats the clip of the first variant as the one its state plays.
  skill.variants = record.List("variants", ReadVariant);
  return skill;
}

}  // namespace

std::unique_ptr<WarriorSkillData> WarriorSkillData::FromJson(const JsonRecord& record) {
  auto data = std::make_unique<WarriorSkillData>();
  data->skills = record.List("skills", ReadSkill);
  data->effects = record.List("effects", [](const JsonRecord& effect) {
    return Effect{effect.Text("name"), effect.Reference<Platform::Template>("template")};
  });
  data->loops = record.List("loops", [](const JsonRecord& loop) {
    return Loop{loop.Int("flag"), loop.Text("bone"), loop.Text("effect")};
  });
  // Read like the events of a variant but left in stored order, not sorted by time.
  data->indexedFlights = record.List("indexedFlights", ReadEvent);
  return data;
}

Platform::AssetRef<WarriorSkillData> WarriorSkillData::Load(std::string_view name) {
  return WorldTypes::Load<WarriorSkillData>(name);
}

// The pointer leads into the skills list, so it holds as long as the asset lives and the list is
// unchanged. Whoever keeps it should keep a reference to the asset too.
const WarriorSkillData::Skill* WarriorSkillData::Find(int32_t id) const {
  const auto found = std::ranges::find(skills, id, &Skill::id);
  return found != skills.end() ? &*found : nullptr;
}

Platform::AssetRef<Platform::Template> WarriorSkillData::EffectTemplate(std::string_view name) const {
  const auto found = std::ranges::find(effects, name, &Effect::name);
  return found != effects.end() ? found->effectTemplate : Platform::AssetRef<Platform::Template>{};
}

// With four variants, grade 2 picks the third and grade 9 the last. A null result is refused by
// both CastSkill and TrySkill.
const WarriorSkillData::Variant* WarriorSkillData::Skill::Motion(int grade) const {
  return variants.empty() ? nullptr : &variants[ClampedIndex(grade, variants.size())];
}

// A variant without a weapon matches any kind, so listing it first hides the more specific ones
// behind it.
const WarriorSkillData::Variant* WarriorSkillData::Skill::ForWeapon(std::string_view weaponKind) const {
  const auto found =
      std::ranges::find_if(variants, [&](const Variant& v) { return v.weapon.empty() || v.weapon == weaponKind; });
  return found != variants.end() ? &*found : nullptr;
}

// The level is the index itself, with no shift: in a table of 10, 12 and 15, level 0 gives 10,
// level 1 gives 12 and level 8 gives 15.
int32_t WarriorSkillData::Skill::At(std::span<const int32_t> table, int level) {
  return table.empty() ? 0 : table[ClampedIndex(level, table.size())];
}

int32_t WarriorSkillData::Skill::FromTables(std::span<const int32_t> usual, std::span<const int32_t> alternate,
                                            int level, int doctrine) const {
  // A skill with no alternate table falls back on the usual one even under the alternate doctrine,
  // rather than costing 0.
  const std::span<const int32_t> table = doctrine == AlternateDoctrine && !alternate.empty() ? alternate : usual;
  // The condition covers both parts of the test: a mounted skill at level 10 under doctrine 0
  // reads element 0, under doctrine 1 element 10 or the last.
  return At(table, mounted && doctrine == NoDoctrine ? 0 : level);
}

int32_t WarriorSkillData::Skill::Cost(int level, int doctrine) const {
  return FromTables(costs, alternateCosts, level, doctrine);
}

int32_t WarriorSkillData::Skill::Cooldown(int level, int doctrine) const {
  return FromTables(cooldowns, alternateCooldowns, level, doctrine);
}

// TrySkill puts the state prefix before this name and looks it up in the animator, so the text
// must match the controller's state names. A mismatch makes the skill refuse to start.
std::string WarriorSkillData::Skill::State(int32_t id) { return fmt::format("Warrior Skill {}", id); }

}  // namespace Kelvox::World
