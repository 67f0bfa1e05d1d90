/*
 * Switches the player between races and hands the matching weapon data to the strike driver.
 * SelectRace swaps the model, the profile and the speeds; SetSword and SetWeaponKind then choose
 * combos from the profile it stored, or use the caller's combo when the profile has none. Race 0
 * stands for the scene's own model, which is hidden rather than destroyed while another race is
 * played.
 */
#include <string>

#include "platform/assets/Template.h"
#include "world/WarriorPlayer.h"

namespace Kelvox::World {

namespace {

constexpr std::string_view SwordKind = "SWORD";
constexpr std::string_view FanKind = "FAN";

// The weapon the class fights with when it holds its basic weapon: fans for the fourth class, swords otherwise.
std::string_view BasicWeaponOf(int race) { return race % 4 == 3 ? FanKind : SwordKind; }

}  // namespace

bool WarriorPlayer::SelectRace(int race, Platform::AssetRef<PlayableWarriorProfile> profile) {
  if (race == race_) return true;
  const PlayableWarriorProfile* chosen = profile.Get();
  // Checked before anything changes, so a refused race leaves the player as it was.
  if (race != 0 && (chosen == nullptr || chosen->visual.Get() == nullptr)) return false;
  // Kept once only: after the first switch, strike_ and the speeds belong to a race and no longer
  // to the scene.
  if (!defaultsKept_) {
    defaultStrike_ = strike_;
    defaultWalk_ = walkSpeed_;
    defaultRun_ = runSpeed_;
    defaultsKept_ = true;
  }

  WarriorStrike* next = defaultStrike_.Get();
  if (race != 0) {
    // The new model is made while the old one still stands, so that a failure below can drop it
    // and change nothing else.
    Platform::SceneObject& model =
        chosen->visual->Instantiate(Object().OwnerScene(), &Object(), Object().Position(), Object().Rotation());
    const auto drivers = model.GetComponentsInChildren<WarriorStrike>(true);
    // A model without a strike driver could not be played: it goes again and the current model stays.
    if (drivers.empty()) {
      model.Destroy();
      return false;
    }
    model.SetName(std::string(ModelName));
    next = drivers.front();
  }

  WarriorStrike* current = strike_.Get();
  // Only models made here are destroyed; the scene's own is needed again for race 0.
  if (current != nullptr && current != defaultStrike_.Get()) {
    current->Object().SetActive(false);
    current->Object().Destroy();
  }
  if (WarriorStrike* scene = defaultStrike_.Get()) {
    scene->Object().SetActive(race == 0);
    if (race == 0) scene->Object().SetName(std::string(ModelName));
  }
  strike_ = Platform::Ref(next);
  if (next != nullptr) next->BindActor(&Object());

  classProfile_ = std::move(profile);
  // The parameter has been moved from, so the profile is read through the member from here on.
  const PlayableWarriorProfile* active = classProfile_.Get();
  if (next != nullptr && active != nullptr && active->mountedSword.Get() != nullptr) {
    next->ConfigureClassMotions(active->mountedSword);
  }
  // For any race but 0 the profile was found to be present at the top, so active is not null here.
  walkSpeed_ = race != 0 ? active->walkSpeed : defaultWalk_;
  runSpeed_ = race != 0 ? active->runSpeed : defaultRun_;

  race_ = race;
  ridingPony_ = false;
  FishingActive = false;
  if (next != nullptr) next->SetRidingSkill(0, 0);
  // Comes last, when the new driver, speeds and race are all in place.
  ResetPlayer();
  return true;
}

void WarriorPlayer::SetSword(Platform::AssetRef<SwordCombatData> combo) {
  WarriorStrike* strike = strike_.Get();
  if (strike == nullptr) return;
  if (combo.Get() == nullptr) {
    strike->SetSword({});
    return;
  }
  const PlayableWarriorProfile* profile = classProfile_.Get();
  // The class's own sword combo takes precedence; the given one then only tells that a sword is
  // held.
  strike->SetSword(profile != nullptr && profile->sword.Get() != nullptr ? profile->sword : std::move(combo));
}

void WarriorPlayer::SetWeaponKind(std::string_view kind, Platform::AssetRef<SwordCombatData> oneHanded) {
  const PlayableWarriorProfile* profile = classProfile_.Get();
  if (profile == nullptr || profile->weapons.empty()) {
    // Without a list of weapon motions only the sword has a combo, and any other kind clears it.
    SetSword(kind == SwordKind ? std::move(oneHanded) : Platform::AssetRef<SwordCombatData>{});
    return;
  }
  WarriorStrike* strike = strike_.Get();
  if (strike == nullptr) return;
  // Stays null when the profile does not list the kind; of several entries with the same kind the
  // first counts.
  const PlayableWarriorProfile::WeaponMotion* motion = nullptr;
  for (const auto& weapon : profile->weapons) {
    if (weapon.kind == kind) {
      motion = &weapon;
      break;
    }
  }
  // The profile's sword combo goes only with the class's basic weapon: race 7 has remainder 3 and
  // needs "FAN", race 5 needs "SWORD".
  Platform::AssetRef<SwordCombatData> ground = kind == BasicWeaponOf(race_) ? profile->sword : nullptr;
  strike->SetClassWeapon(motion, std::move(ground), profile->mountedSword, profile->Name());
}

}  // namespace Kelvox::World
