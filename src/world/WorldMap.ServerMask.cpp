#include <cstring>

#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"
#include "platform/core/Gzip.h"
#include "world/WorldMap.h"

namespace Kelvox::World {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr char kMagic[4] = {'K', 'V', 'A', 'T'};

}  // namespace

// "KVAT", width and height as little-endian int32, then a gzip stream of width × height cells, row after row.
WorldMap::ServerMask WorldMap::ReadServerMask(const Platform::TextAsset& asset) const {
  const auto data = asset.Data();
  if (data.size() < kHeaderSize || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) Fail();
  const Platform::ByteReader reader(data);
  const int32_t width = reader.I32(4);
  const int32_t height = reader.I32(8);
  if (width < 0 || height < 0) Fail();
  const int64_t count = static_cast<int64_t>(width) * height;
  if (count > INT32_MAX) Fail();
  const auto stream = data.subspan(kHeaderSize);
  // Never reserve more than the stream could hold.
  if (static_cast<size_t>(count) > Platform::GzipInflatedBound(stream.size()) && count > 0) Fail();
  ServerMask mask;
  mask.cells.reset(new uint8_t[static_cast<size_t>(count)]);
  try {
    Platform::GzipInflatePrefix(stream, {mask.cells.get(), static_cast<size_t>(count)});
  } catch (const Platform::Error&) {
    Fail();
  }
  mask.width = width;
  mask.height = height;
  return mask;
}

}  // namespace Kelvox::World
