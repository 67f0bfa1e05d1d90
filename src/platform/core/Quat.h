#pragma once
// A rotation as a unit quaternion in the engine's frame (left-handed, y up, z forward). In `a * b`, `b` acts
// first; Euler angles are degrees, applied about z, then x, then y.

#include <cmath>
#include <numbers>

#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

struct Quat {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }

  static Quat AngleAxis(float degrees, Vec3 axis) {
    const Vec3 unit = axis.Normalized();
    const float half = Radians(degrees) / 2;
    const float s = std::sin(half);
    return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
  }
  static Quat Euler(float xDegrees, float yDegrees, float zDegrees) {
    return AngleAxis(yDegrees, Vec3::Up()) * AngleAxis(xDegrees, Vec3::Right()) *
           AngleAxis(zDegrees, Vec3::Forward());
  }
  static Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // The rotation that turns Forward to `forward` and keeps Up as close to `up` as it can.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
  static Quat FromToRotation(Vec3 from, Vec3 to);
  static constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Degrees between two rotations.
  static float Angle(Quat a, Quat b) {
    const float d = std::fabs(Dot(a, b));
    return d >= 1 - 1e-6f ? 0.0f : Degrees(2 * std::acos(d));
  }
  static Quat Slerp(Quat a, Quat b, float t);

  constexpr Quat operator*(Quat r) const {
    return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y + y * r.w + z * r.x - x * r.z,
            w * r.z + z * r.w + x * r.y - y * r.x, w * r.w - x * r.x - y * r.y - z * r.z};
  }
  constexpr Vec3 operator*(Vec3 v) const {
    // v + 2w(q × v) + 2 q × (q × v), with q the vector part.
    const Vec3 q{x, y, z};
    const Vec3 t = Vec3::Cross(q, v) * 2.0f;
    return v + t * w + Vec3::Cross(q, t);
  }
  constexpr Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const {
    const float n = std::sqrt(Dot(*this, *this));
    return n > 1e-9f ? Quat{x / n, y / n, z / n, w / n} : Identity();
  }
  // Degrees in [0, 360) about x, y and z such that Euler() of them gives this rotation back.
  Vec3 EulerAngles() const;
  constexpr bool operator==(const Quat&) const = default;

  static constexpr float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }
  static constexpr float Degrees(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }
};

}  // namespace Kelvox::Platform
