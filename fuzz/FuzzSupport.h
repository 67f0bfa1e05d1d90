#pragma once
// What every fuzz harness shares: the verdict type, byte and text views of one input, whole-file reads and writes
// and a scratch folder for the harnesses that work on files, and the entry's reaction to a broken property.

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

#include "../bench/support/ScratchFolder.h"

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
using ScratchFolder = Bench::ScratchFolder;

// Empties a scratch folder for the next input.
inline void ClearFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// The fuzz entry's end: a broken property aborts, so libFuzzer keeps the input as a finding.
inline int AbortOnFailure(const Failure& failure, const char* what) {
  if (failure) {
    std::fprintf(stderr, "%s: %s\n", what, failure->c_str());
    std::abort();
  }
  return 0;
}

}  // namespace Kelvox::Fuzz
