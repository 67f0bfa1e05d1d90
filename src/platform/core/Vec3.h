/*
 * Small vectors are passed and returned by value, and only += and -= change an object, by
 * assigning the result of the plain operator. Magnitude, Distance and Normalized build on
 * SqrMagnitude; comparing squared lengths avoids their square root. Division follows float rules,
 * so a zero divisor gives infinities or NaN.
 */
#pragma once
// A 3D vector of floats in the engine's frame: left-handed, y up, z forward, x right.

#include <cmath>

namespace Kelvox::Platform {

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;

  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Down() { return {0, -1, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Back() { return {0, 0, -1}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
  static constexpr Vec3 Left() { return {-1, 0, 0}; }

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  // Exact comparison of components: results that differ only by rounding are unequal, and a NaN
  // component makes a vector unequal to itself.
  constexpr bool operator==(const Vec3&) const = default;

  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // The zero vector for lengths too small to divide by, as the engine does.
  Vec3 Normalized() const {
    const float length = Magnitude();
    // (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). A NaN length fails the comparison, so it
    // gives zero too.
    return length > 1e-5f ? *this / length : Zero();
  }
  static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Left-handed: Cross(Right, Up) is Forward.
  static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
  static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // Works per component, so the result may be neither input: (1, 5, 2) and (3, 4, 2) give (1, 4,
  // 2).
  static constexpr Vec3 Min(Vec3 a, Vec3 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
  }
  static constexpr Vec3 Max(Vec3 a, Vec3 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
  }
  static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    // Clamping t rules out extrapolation: from 2 to 6, t = 0.25 gives 3 and t = 1.5 gives 6.
    const float c = t < 0 ? 0 : (t > 1 ? 1 : t);
    return a + (b - a) * c;
  }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

}  // namespace Kelvox::Platform
