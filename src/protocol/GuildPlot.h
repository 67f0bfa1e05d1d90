#pragma once
// One plot of guild land on the current map, in server units relative to the map region's origin.

#include <cstddef>
#include <cstdint>

namespace Kelvox::Network {

// Members follow the wire order, so a designated initialiser reads like the record on the wire.
struct GuildPlot {
  // uint32 id, int32 x, int32 y, int32 width, int32 height, uint32 guild.
  static constexpr size_t WireBytes = 24;

  uint32_t Id = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  uint32_t Guild = 0;  // owner guild id, 0 = free

  friend bool operator==(const GuildPlot&, const GuildPlot&) = default;
};

}  // namespace Kelvox::Network
