#pragma once
// A refine proposal for the item in one cell: what it becomes, at what cost and chance, and the materials
// it consumes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelvox::Network {

struct RefineMaterial {
  int32_t Vnum = 0;
  int32_t Count = 0;

  friend bool operator==(const RefineMaterial&, const RefineMaterial&) = default;
};

struct RefineOffer {
  static constexpr size_t MaxMaterials = 5;

  uint8_t Cell = 0;
  uint8_t Type = 0;    // 0 when the packet has no type byte
  int32_t Source = 0;  // item number in the cell
  int32_t Result = 0;  // item number after refining
  int32_t Cost = 0;    // Vode
  int32_t Probability = 0;
  std::vector<RefineMaterial> Materials{};  // at most MaxMaterials

  friend bool operator==(const RefineOffer&, const RefineOffer&) = default;
};

}  // namespace Kelvox::Network
