/*
 * Binds type names to C++ types in two platform registries, data assets under their own TypeName
 * and components under literal names. Load calls Register before each lookup, so the work sits
 * behind a once flag and repeated calls pass straight through.
 */
#include "world/WorldTypes.h"

#include <mutex>

#include "platform/assets/DataAssetRegistry.h"
#include "platform/assets/JsonRecord.h"
#include "platform/scene/ComponentRegistry.h"
#include "world/CombatFeedbackData.h"
#include "world/OriginalAudioData.h"
#include "world/OriginalMapEffectsData.h"
#include "world/OriginalMotionAudio.h"
#include "world/OriginalSkillEffect.h"
#include "world/OriginalTargetEffect.h"
#include "world/PlayableWarriorProfile.h"
#include "world/PracticeTarget.h"
#include "world/SwordCombatData.h"
#include "world/WarriorSkillData.h"
#include "world/WarriorStrike.h"

namespace Kelvox::World {

void WorldTypes::Register() {
  static std::once_flag once;
  // A thread that arrives while the block runs waits for it to finish, so no caller goes on with
  // half the types registered. If a registration throws, the flag stays unset and the next call
  // runs the block from the top.
  std::call_once(once, [] {
    using Platform::DataAssetRegistry;
    DataAssetRegistry::Register<SwordCombatData>(std::string(SwordCombatData::TypeName));
    DataAssetRegistry::Register<WarriorSkillData>(std::string(WarriorSkillData::TypeName));
    DataAssetRegistry::Register<PlayableWarriorProfile>(std::string(PlayableWarriorProfile::TypeName));
    DataAssetRegistry::Register<OriginalAudioData>(std::string(OriginalAudioData::TypeName));
    DataAssetRegistry::Register<CombatFeedbackData>(std::string(CombatFeedbackData::TypeName));
    DataAssetRegistry::Register<OriginalMapEffectsData>(std::string(OriginalMapEffectsData::TypeName));
    // These keys are literals, so renaming a class does not change the name it is registered
    // under.
    Platform::ComponentRegistry::Register<OriginalMotionAudio>("OriginalMotionAudio");
    Platform::ComponentRegistry::Register<OriginalSkillEffect>("OriginalSkillEffect");
    Platform::ComponentRegistry::Register<OriginalTargetEffect>("OriginalTargetEffect");
    Platform::ComponentRegistry::Register<WarriorStrike>("WarriorStrike");
    Platform::ComponentRegistry::Register<PracticeTarget>("PracticeTarget");
  });
}

}  // namespace Kelvox::World
