#pragma once
// A 2D vector of floats: screen and panel positions, touch deltas, 2D input values.

#include <cmath>

namespace Kelvox::Platform {

struct Vec2 {
  float x = 0;
  float y = 0;

  static constexpr Vec2 Zero() { return {0, 0}; }
  static constexpr Vec2 One() { return {1, 1}; }

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
  constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec2&) const = default;

  constexpr float SqrMagnitude() const { return x * x + y * y; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // The zero vector for lengths too small to divide by, as the engine does.
  Vec2 Normalized() const {
    const float length = Magnitude();
    return length > 1e-5f ? *this / length : Zero();
  }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Magnitude(); }
  static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    const float c = t < 0 ? 0 : (t > 1 ? 1 : t);
    return a + (b - a) * c;
  }
};

constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

}  // namespace Kelvox::Platform
