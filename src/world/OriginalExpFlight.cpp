/*
 * Flies an orb to its target as a fixed-step simulation, with a drawn position laid on top.
 * Initialize turns the tuning into velocity, acceleration and rotation and adds the visual; it
 * must run before the first Update, which destroys an orb without a target. Update collects game
 * time in pending_ and Simulate spends it in whole steps, each homing first and testing for
 * arrival before it moves. ShowBetweenSteps only places objects, so the wobble never reaches the
 * simulated state.
 */
#include "world/OriginalExpFlight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/assets/Template.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::World {

using Platform::Quat;
using Platform::Vec3;

namespace {

// The tuning's distances and speeds are hundredths of a unit; its trail width is fiftieths.
constexpr float kCentimetres = 0.01f;
constexpr float kTailWidthScale = 0.02f;
constexpr float kTrailMinVertexDistance = 0.01f;
constexpr Platform::Color kTrailStart{1, 0.9f, 0.1f, 0.28f};
constexpr Platform::Color kTrailEnd{1, 0.9f, 0.1f, 0};
constexpr float kLaunchTurn = -90;
constexpr float kSpinRange = 360;
constexpr float kTiltRange = 60;
// Below these squared lengths the orb counts as standing still: a speed of about 0.003 units a
// second, or a step of 0.001 units. Simulate would otherwise divide by almost zero.
constexpr float kTinySpeedSquared = 0.00001f;
constexpr float kTinyStepSquared = 0.000001f;
constexpr double kArrivalBurstSeconds = 1;

float Uniform(Platform::Random& random, float from, float to) {
  return from + static_cast<float>(random.NextDouble()) * (to - from);
}

// The world-space form of a source-space rotation: its axis goes through FromSource.
Quat RotationFromSource(Quat source) { return {source.x, source.z, -source.y, source.w}; }

// The rotation that turns `from` towards `to` by at most `maxDegrees` (both unit length).
Quat TurnTowards(Vec3 from, Vec3 to, float maxDegrees) {
  // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN. For
  // vectors 90 degrees apart and a maxDegrees of 10, the result turns by 10 degrees.
  const float cosine = std::clamp(Vec3::Dot(from, to), -1.0f, 1.0f);
  const float angle = Quat::Degrees(std::acos(cosine));
  if (angle < 1e-4f) return Quat::Identity();
  Vec3 axis = Vec3::Cross(from, to);
  if (axis.SqrMagnitude() < 1e-12f) {
    // Straight behind: any axis across the direction turns it.
    axis = Vec3::Cross(from, std::fabs(from.y) < 0.9f ? Vec3::Up() : Vec3::Right());
  }
  return Quat::AngleAxis(std::clamp(angle, 0.0f, std::max(maxDegrees, 0.0f)), axis);
}

double GameDelta() { return Platform::Runtime::Current().Get<Platform::FrameTime>().DeltaTime(); }

}  // namespace

void OriginalExpFlight::Initialize(Platform::AssetRef<CombatFeedbackData> config, Platform::SceneObject& destination,
                                   Vec3 offset, Platform::Random& random) {
  data_ = std::move(config);
  target_ = &destination;
  targetOffset_ = offset;
  position_ = Object().Position();
  const CombatFeedbackData::Flight& flight = Tuning();
  remaining_ = flight.Range * kCentimetres;
  // Normalized gives the zero vector below a length of 0.00001.
  Launch((Aim() - position_).Normalized(), random);
  MakeVisual();
}

const CombatFeedbackData::Flight& OriginalExpFlight::Tuning() const {
  static const CombatFeedbackData::Flight kNone{};
  return data_.Get() != nullptr ? data_->flight : kNone;
}

Vec3 OriginalExpFlight::Aim() const {
  const Platform::SceneObject* target = target_.Get();
  return target != nullptr ? target->Position() + targetOffset_ : position_;
}

// The product acts from right to left on a vector pointing down: a small tilt, a random spin about
// the down axis, the cone angle, a quarter turn, and last the turn from down to the wanted
// direction. It is built in source space, and FromSource brings the results back.
void OriginalExpFlight::Launch(Vec3 direction, Platform::Random& random) {
  const CombatFeedbackData::Flight& flight = Tuning();
  const Quat a = Quat::FromToRotation(Vec3::Down(), ToSource(direction));
  const Quat b = Quat::AngleAxis(kLaunchTurn, Vec3::Up());
  const Quat c = Quat::AngleAxis(flight.ConeAngle, Vec3::Forward());
  const Quat d = Quat::AngleAxis(Uniform(random, 0, kSpinRange), Vec3::Down());
  // The mean of two draws favours small tilts: 30 and -10 give 10, while 60 needs both draws at
  // the limit.
  const float tilt = (Uniform(random, -kTiltRange, kTiltRange) + Uniform(random, -kTiltRange, kTiltRange)) / 2;
  const Quat e = Quat::AngleAxis(tilt, Vec3::Forward());
  const Quat launch = a * b * c * d * e;
  velocity_ = FromSource(launch * Vec3{0, -flight.InitialVelocity * kCentimetres, 0});
  acceleration_ = FromSource(launch * Vec3{0, -flight.acceleration, 0});
  rotation_ = RotationFromSource(launch);
}

void OriginalExpFlight::MakeVisual() {
  Platform::SceneObject& orb = Object();
  Platform::SceneObject* visual = nullptr;
  if (const Platform::Template* look = data_.Get() != nullptr ? data_->exp.Get() : nullptr) {
    visual = &look->Instantiate(orb.OwnerScene(), &orb, orb.Position(), orb.Rotation());
  } else {
    // Without a look the orb still flies, so its arrival is still reported.
    visual = &orb.OwnerScene().CreateObject("Original exp orb", &orb);
  }
  visual_ = visual;
  auto& trail = visual->AddComponent<Platform::TrailRenderer>();
  const CombatFeedbackData::Flight& flight = Tuning();
  if (data_.Get() != nullptr) trail.SetSharedMaterial(data_->tail);
  trail.SetTime(flight.TailLength);
  trail.SetWidthMultiplier(flight.TailSize * kTailWidthScale);
  trail.SetMinVertexDistance(kTrailMinVertexDistance);
  trail.SetStartColor(kTrailStart);
  trail.SetEndColor(kTrailEnd);
  trail.SetCastsShadows(false);
}

void OriginalExpFlight::Update() {
  if (ended_) return;
  if (!target_) {
    ended_ = true;
    Object().Destroy();
    return;
  }
  if (arrived_) return;
  pending_ += GameDelta();
  // A frame of 0.04 s runs two steps and leaves about 0.0067 s pending. Once Simulate reports the
  // end, the drawing is skipped too, so the orb stays where Arrive put it.
  while (pending_ >= Step) {
    pending_ -= Step;
    if (!Simulate()) return;
  }
  ShowBetweenSteps();
}

bool OriginalExpFlight::Simulate() {
  age_ += Step;
  const Vec3 aim = Aim();
  Home(aim);
  velocity_ += acceleration_ / 60.0f;
  const Vec3 step = velocity_ / 60.0f;
  const float stepSquared = step.SqrMagnitude();
  // The fraction of the step that comes closest to the aim. With the aim 0.1 straight ahead and a
  // step of 0.2, f is 0.02 / 0.04 = 0.5: a hit, although both ends of the step are 0.1 away.
  const float f = stepSquared < kTinyStepSquared ? 0.0f
                                                 : std::clamp(Vec3::Dot(step, aim - position_) / stepSquared, 0.0f, 1.0f);
  const Vec3 closest = position_ + step * f;
  const float bombRange = Tuning().BombRange * kCentimetres;
  if (bombRange * bombRange > (closest - aim).SqrMagnitude()) {
    Arrive(aim);
    return false;
  }
  position_ += step;
  // Range is used up by the path flown, not by the distance from the start, so a curving orb runs
  // out sooner.
  remaining_ -= std::sqrt(stepSquared);
  if (remaining_ <= 0 || age_ > MaxFlightSeconds) {
    ended_ = true;
    Object().Destroy();
    return false;
  }
  return true;
}

void OriginalExpFlight::Home(Vec3 aim) {
  const CombatFeedbackData::Flight& flight = Tuning();
  if (!(age_ > flight.HomingStartTime) || !(velocity_.SqrMagnitude() > kTinySpeedSquared)) return;
  const Vec3 wanted = (aim - position_).Normalized();
  if (wanted == Vec3::Zero()) return;
  // The limit holds per step: a HomingMaxAngle of 3 allows 6 degrees a step, or 360 a second.
  // Velocity, acceleration and rotation share the turn, so homing changes the course but not the
  // speed.
  const Quat turn = TurnTowards(velocity_.Normalized(), wanted, 2 * flight.HomingMaxAngle);
  velocity_ = turn * velocity_;
  acceleration_ = turn * acceleration_;
  rotation_ = (turn * rotation_).Normalized();
}

void OriginalExpFlight::Arrive(Vec3 aim) {
  // Set before the signal, so a listener that asks Arrived() gets true. The burst goes under the
  // orb's parent because it has to outlast the orb.
  arrived_ = true;
  ended_ = true;
  completed_.Emit();
  Platform::SceneObject& orb = Object();
  orb.SetPosition(aim);
  if (Platform::SceneObject* visual = visual_.Get()) visual->SetActive(false);
  if (const Platform::Template* burst = data_.Get() != nullptr ? data_->arrival.Get() : nullptr) {
    burst->Instantiate(orb.OwnerScene(), orb.Parent(), aim, Quat::Identity()).Destroy(kArrivalBurstSeconds);
  }
  orb.Destroy();
}

void OriginalExpFlight::ShowBetweenSteps() {
  Object().SetPosition(position_ + velocity_ * static_cast<float>(pending_));
  Platform::SceneObject* visual = visual_.Get();
  if (visual == nullptr) return;
  const CombatFeedbackData::Flight& flight = Tuning();
  const double time = age_ + pending_;
  // A period of zero (or none at all) would put NaN into every later position: no wobble then.
  const bool wobbles = std::isfinite(flight.Period) && flight.Period > 0;
  // With a Period of 2 s the wave peaks after 0.5 s; an Amplitude of 20 then puts the visual 0.2
  // units off the orb.
  const float wave = wobbles ? static_cast<float>(std::sin(2 * std::numbers::pi * time / flight.Period)) : 0.0f;
  const Quat spin = Quat::AngleAxis(static_cast<float>(time) * flight.angularVelocity, Vec3::Back());
  visual->SetLocalPosition((rotation_ * spin) * Vec3::Down() * (flight.Amplitude * kCentimetres * wave));
}

}  // namespace Kelvox::World
