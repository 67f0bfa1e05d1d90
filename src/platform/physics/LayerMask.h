#pragma once
// A set of the 32 object layers a cast considers.

#include <cstdint>

namespace Kelvox::Platform {

struct LayerMask {
  uint32_t bits = 0;

  static constexpr LayerMask All() { return {0xffffffffu}; }
  static constexpr LayerMask None() { return {0}; }
  // Layers outside 0 … 31 name no layer.
  static constexpr LayerMask Of(int layer) { return {layer >= 0 && layer < 32 ? 1u << layer : 0u}; }
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits & (1u << layer)) != 0; }
  constexpr LayerMask operator|(LayerMask other) const { return {bits | other.bits}; }
  constexpr LayerMask operator~() const { return {~bits}; }
  constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace Kelvox::Platform
