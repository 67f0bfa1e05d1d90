/*
 * Gives tests two ways to a pack file: Write for well-formed ones and RawPack with WriteBytes for
 * bytes laid out by hand. RawPack computes a consistent layout and then lets single fields be
 * overridden, so a test can spoil one value and leave the rest correct. Mount then loads either
 * kind.
 */
#pragma once
// Packs written into a temporary folder, mounted through a runtime's AssetPacks, and raw pack bytes for the
// malformed cases PackWriter refuses to produce.

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/AssetPacks.h"
#include "platform/assets/Crc32.h"
#include "platform/assets/PackWriter.h"
#include "platform/core/ByteWriter.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {

struct RawEntry {
  std::string name;
  std::string blob;
  std::string tag = "text";
  // Left unset, the offset and length are worked out from the real layout.
  std::optional<uint64_t> offset{};
  std::optional<uint64_t> length{};
};

struct RawPack {
  std::vector<RawEntry> entries;
  std::string magic = "KVXPACK1";
  uint32_t version = 1;
  std::optional<uint32_t> count{};
  std::optional<uint64_t> indexLength{};
  size_t extraIndexBytes = 0;

  std::vector<uint8_t> Bytes() const {
    uint64_t index = extraIndexBytes;
    // Each entry takes a 2-byte name length, the name, a 1-byte tag length, the tag, and 20 bytes
    // for offset, length and CRC.
    for (const RawEntry& e : entries) index += 2 + e.name.size() + 1 + e.tag.size() + 20;
    ByteWriter out;
    out.Text(magic).U32(version).U32(count.value_or(static_cast<uint32_t>(entries.size()))).U64(indexLength.value_or(index));
    // The header is 8 + 4 + 4 + 8 = 24 bytes, and blobs follow the index directly.
    uint64_t offset = 24 + index;
    for (const RawEntry& e : entries) {
      out.U16(static_cast<uint16_t>(e.name.size())).Text(e.name).U8(static_cast<uint8_t>(e.tag.size())).Text(e.tag);
      out.U64(e.offset.value_or(offset)).U64(e.length.value_or(e.blob.size())).U32(Crc32(e.blob));
      // Advances by the real blob size even when a field is overridden, so the other entries keep
      // correct offsets.
      offset += e.blob.size();
    }
    out.Zeros(extraIndexBytes);
    for (const RawEntry& e : entries) out.Text(e.blob);
    return out.Take();
  }
};

class PackFixture : public RuntimeFixture {
 protected:
  PackFixture() {
    Start();
    packs_ = &Get<AssetPacks>();
  }
  // A second write under the same name goes to the same path.
  std::filesystem::path Write(const PackWriter& writer, const std::string& file = "test.pack") {
    const auto path = data_.Path() / file;
    writer.Write(path);
    return path;
  }
  std::filesystem::path WriteBytes(const std::vector<uint8_t>& bytes, const std::string& file = "raw.pack") {
    const auto path = data_.Path() / file;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Mounts and steps the one frame a mount takes.
  std::shared_ptr<PackLoad> Mount(const std::filesystem::path& path) {
    auto load = packs_->MountFileAsync(path);
    Frames(1);
    return load;
  }

  AssetPacks* packs_ = nullptr;
};

}  // namespace Kelvox::Platform::Testing
