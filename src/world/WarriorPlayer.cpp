/*
 * Turns direct input, a clicked destination or a skill charge into one velocity per tick, passes
 * it to the walker and reports the speed the walker returns to the strike driver. Attacks, skills
 * and emotions are requested from that driver, which decides whether they may start. Its attacking
 * state then feeds back into Tick, where it replaces the velocity that input or destination asked
 * for. The walker and the driver are held by reference and looked up at use, so the player also
 * runs without either.
 */
#include "world/WarriorPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/Quat.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::World {

using Platform::Quat;
using Platform::Vec2;
using Platform::Vec3;

namespace {

// Without a runtime there is no clock to read, so the seed is 0 and the random sequence is the
// same for each such player.
uint64_t ClockSeed() {
  if (!Platform::Runtime::Exists()) return 0;
  return static_cast<uint64_t>(Platform::Runtime::Current().Clock().Now().count());
}

Vec3 Horizontal(Vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

WarriorPlayer::WarriorPlayer() : waveRandom_(ClockSeed()) {}

void WarriorPlayer::Awake() {
  // A walker already given through Configure wins over the one found on the object.
  if (!walker_) walker_ = Platform::Ref(Object().GetComponent<WorldWalker>());
}

void WarriorPlayer::Configure(WorldWalker* walker, WorldMap* map, Platform::Camera* camera, WarriorStrike* strike,
                              float walkSpeed, float runSpeed) {
  walker_ = Platform::Ref(walker);
  map_ = Platform::Ref(map);
  view_ = Platform::Ref(camera);
  strike_ = Platform::Ref(strike);
  walkSpeed_ = walkSpeed;
  runSpeed_ = runSpeed;
}

double WarriorPlayer::Now() { return Platform::Runtime::Current().Get<Platform::FrameTime>().Time(); }

Platform::SceneObject* WarriorPlayer::RiderVisual() const {
  WarriorStrike* strike = strike_.Get();
  return strike != nullptr ? &strike->Object() : nullptr;
}

bool WarriorPlayer::IsAttacking() const {
  const WarriorStrike* strike = strike_.Get();
  return strike != nullptr && strike->Attacking();
}

bool WarriorPlayer::RidingMilitaryHorse() const {
  const WarriorStrike* strike = strike_.Get();
  return strike != nullptr && strike->MilitaryMounted();
}

// ---- movement -----------------------------------------------------------------------------------------------------

void WarriorPlayer::Tick(float inputX, float inputY, bool running, float step) {
  // Written as a negated comparison so that NaN is refused along with zero and negative steps. The
  // divisions by step further down rely on it.
  if (!(step > 0)) return;
  Vec2 input{inputX, inputY};
  // Input (1, 1) has length 1.41 and is cut to 1, so diagonals are no faster. Shorter input keeps
  // its length and gives a proportionally slower walk.
  if (input.Magnitude() > 1) input = input.Normalized();
  Vec3 velocity = Velocity(input, running, step);

  WarriorStrike* strike = strike_.Get();
  // During an attack without a moving skill the charge alone moves the player; with no charge left
  // the part is 0 and the player stands. With 0.1 remaining, speed 6 and step 0.02, the part is
  // 0.1 instead of 0.12, so the charge ends exactly on its distance.
  if (strike != nullptr && strike->Attacking() && !strike->MovingSkill()) {
    const float part = std::min(chargeRemaining_, chargeSpeed_ * step);
    chargeRemaining_ -= part;
    velocity = Object().Forward() * (part / step);
  } else {
    // Drops what an interrupted charge left over, so that a later attack does not slide on with
    // it.
    chargeRemaining_ = 0;
  }

  if (FishingActive) {
    // A walk towards a destination counts as an attempt too. The velocity is cleared after the
    // hook, so a handler that ends fishing still gets no movement in this tick.
    if (velocity.SqrMagnitude() > TurnSquared && FishingMovementRequested) FishingMovementRequested();
    velocity = {};
    destination_.reset();
  }

  if (velocity.SqrMagnitude() > TurnSquared) TurnTowards(velocity, step);
  WorldWalker* walker = walker_.Get();
  const float speed = walker != nullptr ? walker->MoveOnMap(velocity, step) : 0;
  // Asking for more than 0.1 units per second but getting less than 0.05 means the way is blocked,
  // and the destination is given up. Without a walker the speed is 0, which ends it as well.
  if (destination_ && velocity.SqrMagnitude() > StuckTrySquared && speed < StuckSpeed) destination_.reset();
  if (WarriorStrike* model = strike_.Get()) model->SetSpeed(speed, step);
}

// Direct input wins over the destination and cancels it. Tick calls this even during an attack, so
// input given then also ends a pending walk.
Vec3 WarriorPlayer::Velocity(Vec2 input, bool running, float step) {
  const float walk = ridingPony_ ? PonyWalkSpeed : walkSpeed_;
  const float run = ridingPony_ ? PonyRunSpeed : runSpeed_;
  Vec3 velocity = Quat::AngleAxis(yaw_, Vec3::Up()) * Vec3{input.x, 0, input.y} * (running ? run : walk);
  if (input.SqrMagnitude() > 0) {
    destination_.reset();
    return velocity;
  }
  if (!destination_) return velocity;
  const Vec3 position = Object().Position();
  const float dx = destination_->x - position.x;
  const float dz = destination_->z - position.z;
  // Height is left out, so a point above or below the player on a slope still counts as reached.
  if (std::sqrt(dx * dx + dz * dz) <= reach_) {
    destination_.reset();
    return {};
  }
  // This speed would cover the rest in one step, and the cap is the run speed whether or not
  // running is set. With run 5 and step 0.1, a distance of 2 gives 20, cut to 5, while 0.3 gives 3
  // and lands on the point without overshooting.
  velocity = {dx / step, 0, dz / step};
  if (velocity.Magnitude() > run) velocity = velocity.Normalized() * run;
  return velocity;
}

void WarriorPlayer::TurnTowards(Vec3 velocity, float step) {
  const Quat target = Quat::LookRotation(velocity, Vec3::Up());
  const Quat current = Object().Rotation();
  // A quaternion and its negative are the same rotation, hence the absolute value. Nearly equal
  // rotations are snapped, which keeps an angle near zero out of the division.
  if (std::fabs(Quat::Dot(current, target)) <= 0.999999f) {
    const float angle = Quat::Angle(current, target);
    // The fraction makes the turn rate constant: step 0.02 allows 16.8 degrees, which is 0.19 of a
    // 90 degree turn and all of a 10 degree one.
    Object().SetRotation(Quat::Slerp(current, target, std::min(1.0f, step * TurnDegreesPerSecond / angle)));
  } else {
    Object().SetRotation(target);
  }
}

// Turns at once, unlike TurnTowards. A direction shorter than about 0.03 has no usable heading and
// leaves the rotation as it is.
void WarriorPlayer::Face(Vec3 direction) {
  if (direction.SqrMagnitude() > FaceSquared) Object().SetRotation(Quat::LookRotation(direction, Vec3::Up()));
}

void WarriorPlayer::GoTo(Vec3 point, float stoppingDistance) {
  destination_ = point;
  reach_ = stoppingDistance;
}

// ---- actions ------------------------------------------------------------------------------------------------------

bool WarriorPlayer::Attack() {
  destination_.reset();
  WarriorStrike* strike = strike_.Get();
  // With an empty contact test the driver checks its strike samples against the practice target.
  return strike != nullptr && strike->TryAttack({});
}

bool WarriorPlayer::AttackOnline(Vec3 direction, ContactTest onContact) {
  WarriorStrike* strike = strike_.Get();
  // Checked before turning, so a request during a running attack does not swing the character
  // round.
  if (strike == nullptr || strike->Attacking()) return false;
  Face(direction);
  destination_.reset();
  return strike->TryAttack(std::move(onContact));
}

void WarriorPlayer::ContinueSwordCombo() {
  if (WarriorStrike* strike = strike_.Get()) strike->ContinueSwordCombo();
}

void WarriorPlayer::InterruptAttack() {
  WarriorStrike* strike = strike_.Get();
  if (strike != nullptr && strike->Attacking() && !strike->Casting()) strike->CancelStrike();
}

bool WarriorPlayer::CastSkill(Vec3 direction, Platform::AssetRef<WarriorSkillData> data,
                              const WarriorSkillData::Skill& definition, const WarriorSkillData::Variant* variant,
                              SkillEventCallback callback) {
  WarriorStrike* strike = strike_.Get();
  if (strike == nullptr || variant == nullptr) return false;
  // Read before the start: the variant belongs to the skill data, and a started skill may end in a callback.
  const float travel = variant->travel;
  const float duration = variant->duration;
  const bool charge = definition.charge;
  // Events arrive over later frames, so the player is held by a reference that is looked up each
  // time, not by a bare pointer.
  auto wrapped = [self = Platform::Ref(this), callback = std::move(callback)](const WarriorSkillData::Event& event) {
    if (WarriorPlayer* player = self.Get(); player != nullptr && event.kind == ShakeEventKind) {
      player->StartShake(event);
    }
    if (callback) callback(event);
  };
  if (!strike->TrySkill(std::move(data), definition, variant, std::move(wrapped))) return false;
  destination_.reset();
  Face(direction);
  if (charge) {
    // The length of the direction serves as the distance to cover, less 0.8. With travel 6, a
    // direction of length 5 gives 4.2, and one shorter than 0.8 gives no charge.
    chargeRemaining_ = std::min(travel, std::max(direction.Magnitude() - ChargeStopShort, 0.0f));
    // The speed comes from the full travel, so a shortened charge ends early instead of moving
    // slower. The minimum duration keeps the division finite.
    chargeSpeed_ = travel / std::max(duration, ChargeMinDuration);
  }
  return true;
}

void WarriorPlayer::StartShake(const WarriorSkillData::Event& event) {
  waveUntil_ = Now() + event.duration;
  wavePower_ = event.power;
}

bool WarriorPlayer::PlayEmotion(std::string_view command) {
  WarriorStrike* strike = strike_.Get();
  if (strike == nullptr || !strike->TryEmotion(command)) return false;
  destination_.reset();
  return true;
}

bool WarriorPlayer::PlayPairedEmotion(std::string_view motion, Vec3 towards) {
  WarriorStrike* strike = strike_.Get();
  if (motion.empty() || strike == nullptr || !strike->TryEmotionMotion(motion, motion)) return false;
  destination_.reset();
  // Height is removed so that a partner on higher or lower ground does not tilt the character.
  Face(Horizontal(towards));
  return true;
}

void WarriorPlayer::ResetPlayer() {
  destination_.reset();
  waveUntil_ = 0;
  chargeRemaining_ = 0;
  yaw_ = InitialYaw;
  pitch_ = InitialPitch;
  distance_ = cameraDistance_ = InitialDistance;
  if (WarriorStrike* strike = strike_.Get()) strike->ResetStrike();
}

// ---- states -------------------------------------------------------------------------------------------------------

bool WarriorPlayer::RidePony(int race) {
  WarriorStrike* strike = strike_.Get();
  if (strike == nullptr || !strike->SetPony(race)) return false;
  destination_.reset();
  // Set after the model has accepted the race, so that the pony speeds in Velocity match what is
  // shown. Race 0 dismounts.
  ridingPony_ = race != 0;
  return true;
}

void WarriorPlayer::SetRidingSkill(int grade, int level) {
  if (WarriorStrike* strike = strike_.Get()) strike->SetRidingSkill(grade, level);
}

void WarriorPlayer::SetFishingRod(bool equipped) {
  if (WarriorStrike* strike = strike_.Get()) strike->SetFishingRod(equipped);
}

void WarriorPlayer::PlayFishing(std::string_view motion) {
  destination_.reset();
  if (WarriorStrike* strike = strike_.Get()) strike->PlayFishing(motion);
}

void WarriorPlayer::SetMining(bool active) {
  if (active) destination_.reset();
  if (WarriorStrike* strike = strike_.Get()) strike->SetMining(active);
}

void WarriorPlayer::SetDead(bool dead) {
  destination_.reset();
  chargeRemaining_ = 0;
  if (WarriorStrike* strike = strike_.Get()) strike->SetDead(dead);
}

}  // namespace Kelvox::World
