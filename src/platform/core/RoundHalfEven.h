#pragma once
// Rounding to the nearest integer with ties to even (2.5 → 2, 3.5 → 4), the engine's rounding. Written out rather
// than left to the floating-point environment's current rounding mode.

#include <cmath>

namespace Kelvox::Platform {

template <class F>
F RoundHalfEvenOf(F value) {
  if (!std::isfinite(value)) return value;
  const F floor = std::floor(value);
  const F fraction = value - floor;
  if (fraction < F(0.5)) return floor;
  if (fraction > F(0.5)) return floor + 1;
  return std::fmod(floor, F(2)) == 0 ? floor : floor + 1;
}

inline float RoundHalfEven(float value) { return RoundHalfEvenOf(value); }
inline double RoundHalfEven(double value) { return RoundHalfEvenOf(value); }

}  // namespace Kelvox::Platform
