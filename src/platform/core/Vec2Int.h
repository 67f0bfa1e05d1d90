#pragma once
// A pair of 32-bit integers: grid indices, server coordinates.

#include <cstdint>

namespace Kelvox::Platform {

struct Vec2Int {
  int32_t x = 0;
  int32_t y = 0;
  constexpr bool operator==(const Vec2Int&) const = default;
};

}  // namespace Kelvox::Platform
