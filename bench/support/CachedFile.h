#pragma once
// A large file of varied bytes for the hashing benchmarks, with its SHA-256 from the pass that wrote it. Written
// once per run and read back at once, so later reads come from the page cache.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crypto/Sha256.h"

namespace Kelvox::Bench {

struct CachedFile {
  std::filesystem::path path{};
  std::string sha256{};
  int64_t bytes = 0;

  CachedFile(std::filesystem::path file, size_t totalBytes, size_t blockBytes, uint64_t seed)
      : path(std::move(file)), bytes(static_cast<int64_t>(totalBytes)) {
    std::vector<uint8_t> block(blockBytes);
    Platform::Sha256 digest;
    std::ofstream out(path, std::ios::binary);
    // xorshift64: cheap, and varied enough that nothing on the way can shortcut the bytes.
    uint64_t state = seed;
    for (size_t written = 0; written < totalBytes; written += block.size()) {
      for (uint8_t& byte : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<uint8_t>(state);
      }
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      digest.Update(block);
    }
    sha256 = Platform::HexLower(digest.Finish());
  }
};

}  // namespace Kelvox::Bench
