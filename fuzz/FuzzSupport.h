#pragma once
// What every fuzz harness shares: the verdict type, byte and text views of one input, a private scratch folder
// for the harnesses that work on files, and the entry's reaction to a broken property.

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/crypto/SecureRandom.h"

namespace Kelvox::Fuzz {

// nullopt when the input keeps every property; otherwise which one it broke.
using Failure = std::optional<std::string>;

inline std::string_view AsText(std::span<const uint8_t> data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own under the system's temporary folder, removed with everything in it when the object dies.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view purpose) {
    for (;;) {
      uint64_t tag = 0;
      Platform::SecureRandom::Fill({reinterpret_cast<uint8_t*>(&tag), sizeof tag});
      path_ = std::filesystem::temp_directory_path() / fmt::format("kelvox-fuzz-{}-{:016x}", purpose, tag);
      if (std::filesystem::create_directory(path_)) return;
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Empties the folder for the next input.
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  std::filesystem::path path_;
};

// The fuzz entry's end: a broken property aborts, so libFuzzer keeps the input as a finding.
inline int AbortOnFailure(const Failure& failure, const char* what) {
  if (failure) {
    std::fprintf(stderr, "%s: %s\n", what, failure->c_str());
    std::abort();
  }
  return 0;
}

}  // namespace Kelvox::Fuzz
