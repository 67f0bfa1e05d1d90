/*
 * Checks how combat content written as JSON into a pack comes back as typed data: skills, sword
 * combos, playable profiles and the emotion table. Each combat test first adopts a core pack, then
 * loads by resource name, race or id and compares the result with the numbers put in. The shared
 * content holds deliberate gaps, duplicates and unsorted lists that drive the fallback cases, so a
 * changed value there shifts expectations in several tests. The emotion test adopts no combat
 * content; its result depends on the language in use when the table is first read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "world/CharacterEmotions.h"
#include "world/PlayableWarriorProfile.h"
#include "world/SwordCombatData.h"
#include "world/WarriorSkillData.h"
#include "world/WorldFixture.h"

namespace Kelvox::World {
namespace {

using Platform::PackWriter;

class CombatDataTest : public Testing::WorldFixture {
 protected:
  // In nlohmann JSON a braced list becomes an object when every element is a pair that starts with
  // a string, and an array otherwise. A list holding a single object, such as "loops", therefore
  // needs one more pair of braces. Id 7 and the effect "spark" both appear twice to show that the
  // first entry wins. The third variant lists its events and sounds in reverse time order, so the
  // order checks pass only if loading sorts them. Skill 11 has nothing but an id, for the
  // empty-table cases.
  static json Skills() {
    return {
        {"skills",
         {{{"id", 7},
           {"name", "Taietura"},
           {"costs", {10, 20, 30}},
           {"cooldowns", {5, 6}},
           {"alternateCooldowns", {1, 2, 3}},
           {"variants",
            {{{"motion", "first"}, {"weapon", "FAN"}, {"clip", "Clips/strike"}},
             {{"motion", "any"}},
             {{"motion", "last"},
              {"events", {{{"time", 0.5}, {"kind", 2}}, {{"time", 0.1}, {"kind", 1}}}},
              {"sounds", {{{"time", 0.3}, {"sound", "b"}}, {{"time", 0.2}, {"sound", "a"}}}}}}}},
          {{"id", 9}, {"mounted", true}, {"costs", {40, 50, 60}}, {"alternateCosts", {70, 80}}},
          {{"id", 7}, {"name", "second with the same id"}},
          {{"id", 11}}}},
        {"effects", {{{"name", "spark"}, {"template", "Effects/spark"}}, {{"name", "spark"}}}},
        {"loops", {{{"flag", 4}, {"bone", "Bip01 Head"}, {"effect", "spark"}}}}};
  }
  // Without weapons an odd race counts as unavailable, and without a visual any race from 1 to 7
  // does. No mounted sword is named in either form, which is why mountedSword is expected to be
  // null after loading.
  static json Profile(bool withWeapons, bool withVisual = true) {
    json profile = {{"skills", "KelvoxWarriorSkills"}, {"sword", "KelvoxWarriorSword"}, {"walkSpeed", 6},
                    {"runSpeed", 12}};
    if (withVisual) profile["visual"] = "Models/warrior";
    if (withWeapons) {
      // Clips/missing is written to no pack. It stands second in its list so that a test can see a
      // null reference hold index 1 instead of the list shrinking to one clip.
      profile["weapons"] = {{{"kind", "FAN"},
                             {"ground", "KelvoxWarriorSword"},
                             {"baseClips", {"Clips/strike", "Clips/strike"}},
                             {"clips", {"Clips/fan", "Clips/missing"}}}};
    }
    return profile;
  }
  // The digit ending a profile's name is its race. Race 1 is complete, 3 has weapons but no model,
  // 4 and 6 are even and have no weapons, 5 is odd and has none. Races 2 and 7 get no profile, and
  // the availability cases rely on 2 staying absent.
  void AdoptCombatContent() {
    AdoptCore([](PackWriter& w) {
      AddData(w, "KelvoxWarriorSkills", WarriorSkillData::TypeName, Skills());
      // The first swing alone carries hits and input times. The others leave those members out, so
      // combo[1] shows that absent hits load as an empty list and not as an error.
      AddData(w, "KelvoxWarriorSword", SwordCombatData::TypeName,
              {{"combo",
                {{{"duration", 0.8}, {"preInput", 0.2}, {"directInput", 0.5}, {"inputLimit", 0.7},
                  {"hits", {{{"grip", {0, 1, 0}}, {"tip", {0, 1, 1.2}}}}}},
                 {{"duration", 0.9}}, {{"duration", 1.0}}, {{"duration", 1.1}}}}});
      AddData(w, "KelvoxPlayableNinja1", PlayableWarriorProfile::TypeName, Profile(true));
      AddData(w, "KelvoxPlayableShaman3", PlayableWarriorProfile::TypeName, Profile(true, false));
      AddData(w, "KelvoxPlayableWarrior4", PlayableWarriorProfile::TypeName, Profile(false));
      AddData(w, "KelvoxPlayableNinja5", PlayableWarriorProfile::TypeName, Profile(false));
      AddData(w, "KelvoxPlayableSura6", PlayableWarriorProfile::TypeName, Profile(false));
      // RetiredDriver is a component type the loader does not know. The template must still load
      // without it, since the profiles' visual is expected to be set and the omission is checked
      // in the log.
      w.AddJson("Models/warrior", "template",
                {{"name", "Warrior"}, {"components", {{{"type", "RetiredDriver"}}, {{"type", "Animator"}}}}});
      w.AddJson("Effects/spark", "template", {{"name", "Spark"}});
      w.AddJson("Clips/strike", "clip", {{"length", 0.6}});
      w.AddJson("Clips/fan", "clip", {{"length", 0.7}});
    });
  }
};

TEST_F(CombatDataTest, SkillLookupsAnswerTheirTables) {
  AdoptCombatContent();
  const auto data = WarriorSkillData::Load();
  ASSERT_TRUE(data);
  // The lookups return plain pointers, so data has to stay in scope for as long as they are used.
  const WarriorSkillData::Skill* strike = data->Find(7);
  const WarriorSkillData::Skill* mounted = data->Find(9);
  const WarriorSkillData::Skill* bare = data->Find(11);
  ASSERT_TRUE(strike && mounted && bare);
  EXPECT_EQ(strike->name, "Taietura") << "the first skill with the id";
  EXPECT_EQ(data->Find(8), nullptr);

  struct Case {
    const char* what;
    int32_t actual;
    int32_t expected;
  };
  // The level is a zero-based index held inside the table: with costs 10, 20, 30, level 1 gives
  // 20, level 99 is held to index 2 and gives 30, and level -3 is held to index 0 and gives 10.
  // Doctrine 2 reads the alternate table if it has entries. A mounted skill under doctrine 0
  // ignores the level, so Cost(15, 0) is 40, while doctrine 1 holds 15 to the last entry, 60.
  const std::vector<Case> cases{
      {"cost at a level", strike->Cost(1, 0), 20},
      {"cost past the table's end takes the last", strike->Cost(99, 1), 30},
      {"a negative level takes the first", strike->Cost(-3, 1), 10},
      {"doctrine 2 with no alternate costs falls back", strike->Cost(2, 2), 30},
      {"doctrine 2 takes the alternate cooldowns", strike->Cooldown(2, 2), 3},
      {"doctrine 1 keeps the usual cooldowns", strike->Cooldown(2, 1), 6},
      {"a mounted skill with doctrine 0 uses level 0", mounted->Cost(15, 0), 40},
      {"a mounted skill with doctrine 1 keeps the level", mounted->Cost(15, 1), 60},
      {"a mounted skill with doctrine 2 and alternates", mounted->Cost(1, 2), 80},
      {"an empty cost table gives 0", bare->Cost(3, 0), 0},
      {"an empty cooldown table gives 0", bare->Cooldown(0, 2), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;

  // Motion holds its index to the variant list in the same way, so -1 gives the first and 40 the
  // third. It gives null only for an empty list, hence the assertion before the pointer is
  // followed.
  ASSERT_TRUE(strike->Motion(-1));
  EXPECT_EQ(strike->Motion(-1)->motion, "first");
  EXPECT_EQ(strike->Motion(1)->motion, "any");
  EXPECT_EQ(strike->Motion(40)->motion, "last");
  // The first fitting variant wins. "SWORD" passes over the FAN variant and stops at the second;
  // the third names no weapon either, so reordering the variants would change this answer.
  EXPECT_EQ(strike->ForWeapon("FAN")->motion, "first");
  EXPECT_EQ(strike->ForWeapon("SWORD")->motion, "any") << "an empty weapon fits every kind";
  EXPECT_EQ(bare->Motion(0), nullptr) << "no variants: the skill cannot be cast";
  EXPECT_EQ(bare->ForWeapon("SWORD"), nullptr);
  EXPECT_EQ(WarriorSkillData::Skill::State(7), "Warrior Skill 7");
  EXPECT_EQ(WarriorSkillData::Skill::At({}, 5), 0);

  const WarriorSkillData::Variant& last = *strike->Motion(2);
  ASSERT_EQ(last.events.size(), 2u);
  EXPECT_EQ(last.events[0].kind, 1) << "events are kept in time order";
  EXPECT_EQ(last.sounds[0].sound, "a");
  EXPECT_TRUE(strike->Motion(0)->clip);

  // The second "spark" entry has no template, so a lookup that let later entries replace earlier
  // ones would fail here.
  ASSERT_TRUE(data->EffectTemplate("spark"));
  EXPECT_EQ(data->EffectTemplate("spark")->Root().name, "Spark") << "the first effect entry with the name";
  EXPECT_FALSE(data->EffectTemplate("smoke"));
  ASSERT_EQ(data->loops.size(), 1u);
  EXPECT_EQ(data->loops[0].bone, "Bip01 Head");
}

TEST_F(CombatDataTest, SwordCombosReadTheirSwingsAndNameTheirStates) {
  AdoptCombatContent();
  const auto sword = SwordCombatData::Load(SwordCombatData::ResourceName);
  ASSERT_TRUE(sword);
  ASSERT_EQ(sword->combo.size(), 4u);
  EXPECT_FLOAT_EQ(sword->combo[0].directInput, 0.5f);
  ASSERT_EQ(sword->combo[0].hits.size(), 1u);
  EXPECT_FLOAT_EQ(sword->combo[0].hits[0].tip.z, 1.2f);
  EXPECT_TRUE(sword->combo[1].hits.empty());
  // The adopted pack has no mounted sword data, and loading an absent resource gives null.
  EXPECT_FALSE(SwordCombatData::Load(SwordCombatData::MountedResourceName));
  // The index counts from 0 and the state name from 1, so index 2 is combo 3.
  EXPECT_EQ(SwordCombatData::ComboState(0), "Sword Combo 1");
  EXPECT_EQ(SwordCombatData::MountedState(2), "Mounted Sword Combo 3");
}

TEST_F(CombatDataTest, ProfilesLoadByRaceWithTheirReferences) {
  AdoptCombatContent();
  struct Case {
    int race;
    const char* className;
  };
  // The class repeats every four races: 5, 6 and 7 share theirs with 1, 2 and 3. Negative races
  // need their own cases because a C++ remainder keeps the sign, for example -6 % 4 is -2; they
  // are expected to give Warrior.
  for (const Case c : {Case{0, "Warrior"}, Case{5, "Ninja"}, Case{6, "Sura"}, Case{7, "Shaman"}, Case{-1, "Warrior"},
                       Case{-6, "Warrior"}, Case{-4, "Warrior"}}) {
    EXPECT_EQ(PlayableWarriorProfile::ClassName(c.race), c.className) << c.race;
  }
  // ClassName answers for 0 and -3 too, but a profile exists only for races 1 to 7, so these must
  // be null whatever the name would be.
  EXPECT_FALSE(PlayableWarriorProfile::Find(0));
  EXPECT_FALSE(PlayableWarriorProfile::Find(8));
  EXPECT_FALSE(PlayableWarriorProfile::Find(-3));

  const auto sura = PlayableWarriorProfile::Find(6);
  ASSERT_TRUE(sura);
  EXPECT_EQ(sura->Name(), "KelvoxPlayableSura6");
  EXPECT_FLOAT_EQ(sura->runSpeed, 12);
  EXPECT_TRUE(sura->visual && sura->skills && sura->sword);
  EXPECT_FALSE(sura->mountedSword);
  EXPECT_TRUE(log_.Contains("leaves out component type 'RetiredDriver'")) << "an unknown component is skipped";

  const auto ninja = PlayableWarriorProfile::Find(1);
  ASSERT_TRUE(ninja);
  ASSERT_EQ(ninja->weapons.size(), 1u);
  const auto& fan = ninja->weapons[0];
  EXPECT_TRUE(fan.ground);
  EXPECT_FALSE(fan.mounted);
  ASSERT_EQ(fan.clips.size(), 2u) << "a missing clip keeps its place";
  EXPECT_TRUE(fan.clips[0]);
  EXPECT_FALSE(fan.clips[1]);
  EXPECT_TRUE(log_.Contains("Asset KelvoxPlayableNinja1 refers to Clips/missing"));
}

TEST_F(CombatDataTest, AvailabilityNeedsModelSkillsAndForOddRacesAWeapon) {
  AdoptCombatContent();
  struct Case {
    int race;
    bool available;
    const char* why;
  };
  // Race 0 is available although Find(0) gives null, so availability cannot be read from the
  // profile alone. Races 4 and 5 have the same profile content and differ only in being even or
  // odd.
  for (const Case c : {Case{0, true, "race 0 always"}, Case{1, true, "odd with a weapon motion"},
                       Case{3, false, "no model"}, Case{4, true, "even needs no weapon motion"},
                       Case{5, false, "odd without weapon motions"}, Case{2, false, "no profile"},
                       Case{9, false, "outside 1 to 7"}}) {
    EXPECT_EQ(PlayableWarriorProfile::IsAvailable(c.race), c.available) << c.why;
  }
}

TEST_F(CombatDataTest, AMalformedAssetCountsAsAbsentWithOneWarning) {
  AdoptCore([](PackWriter& w) {
    // Three different failures: a string where a number belongs, text that does not parse, and a
    // fraction in a cost list that is read as whole numbers.
    AddData(w, "KelvoxPlayableShaman7", PlayableWarriorProfile::TypeName, {{"walkSpeed", "fast"}});
    w.AddBlob("KelvoxPlayableSura2", "data:PlayableWarriorProfile", "{not json");
    AddData(w, "KelvoxWarriorSkills", WarriorSkillData::TypeName, {{"skills", {{{"costs", {1, 2.5}}}}}});
  });
  // Counted after the pack is adopted, so that the difference covers the three loads below and
  // nothing from the setup.
  const size_t before = Warnings();
  EXPECT_FALSE(PlayableWarriorProfile::Find(7));
  EXPECT_FALSE(PlayableWarriorProfile::Find(2));
  EXPECT_FALSE(WarriorSkillData::Load());
  EXPECT_EQ(Warnings(), before + 3);
  EXPECT_TRUE(log_.Contains("KelvoxPlayableShaman7 (data:PlayableWarriorProfile) loads as null: member \"walkSpeed\""));
  EXPECT_TRUE(log_.Contains("(Json)")) << "the warning names the error's type";
  EXPECT_TRUE(log_.Contains("KelvoxPlayableSura2 (data:PlayableWarriorProfile) loads as null"));
  EXPECT_FALSE(PlayableWarriorProfile::Find(7)) << "still absent, without a second warning";
  EXPECT_EQ(Warnings(), before + 3);
}

TEST_F(CombatDataTest, EmotionTableAndPairRules) {
  WriteTexts("en", {{"text.Aplaudă", "Clap"}, {"text.Bucurie", "Joy"}});
  // The language has to be in use before the first Entries() call, because the labels keep the
  // translation of that moment: after the switch to "ro" the first label is still "Clap".
  UseLanguage("en");
  const auto entries = CharacterEmotions::Entries();
  ASSERT_EQ(entries.size(), 18u);
  EXPECT_EQ(entries[0].command, "clap");
  EXPECT_EQ(entries[0].label, "Clap");
  EXPECT_EQ(entries[1].motion, "cheers_1");
  EXPECT_EQ(entries[1].label, "Aclamație 1") << "an untranslated label keeps its source text";
  EXPECT_EQ(entries[17].label, "Joy");
  UseLanguage("ro");
  EXPECT_EQ(CharacterEmotions::Entries()[0].label, "Clap") << "the labels are translated once";

  ASSERT_EQ(CharacterEmotions::PairMotions().size(), 10u);
  EXPECT_EQ(CharacterEmotions::PairMotions()[9], "french_kiss_with_shaman");
  EXPECT_EQ(CharacterEmotions::State("dance1"), "Warrior Emotion dance1");

  struct Pair {
    const char* command;
    int race;
    bool initiator;
    std::optional<std::string> motion;
  };
  // The kisses take the partner's class from the race, so races outside the valid range, such as 8
  // and -1, give no motion. Slap ignores the race, even 99 or -5, and picks hit for the initiator
  // and hurt for the other side. Commands are case-sensitive: "Kiss" matches nothing.
  for (const Pair& p : {Pair{"kiss", 8, true, std::nullopt}, Pair{"kiss", -1, true, std::nullopt},
                        Pair{"kiss", 1, false, "kiss_with_assassin"},
                        Pair{"french_kiss", 6, false, "french_kiss_with_sura"},
                        Pair{"french_kiss", 7, true, "french_kiss_with_shaman"},
                        Pair{"slap", 99, true, "slap_hit"}, Pair{"slap", -5, false, "slap_hurt"},
                        Pair{"hug", 1, true, std::nullopt}, Pair{"Kiss", 1, true, std::nullopt}}) {
    EXPECT_EQ(CharacterEmotions::PairMotion(p.command, p.race, p.initiator), p.motion) << p.command << " " << p.race;
  }
  for (const int race : {1, 3, 4, 6}) EXPECT_TRUE(CharacterEmotions::Female(race)) << race;
  for (const int race : {0, 2, 5, 7, 8, -1}) EXPECT_FALSE(CharacterEmotions::Female(race)) << race;
}

}  // namespace
}  // namespace Kelvox::World
