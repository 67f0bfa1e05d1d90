#pragma once
// Packs every resource file below a folder into one asset pack, typed by extension as the built-in resources
// are. Files of other extensions and symbolic links are skipped and reported.

#include <filesystem>
#include <string>
#include <vector>

namespace Kelvox::Platform {

class FolderPacker {
 public:
  struct Result {
    size_t packed = 0;
    std::vector<std::string> skipped;
  };
  // Error(InvalidData) naming the file that does not hold its type, Error(Argument) for two files that give the
  // same name, Error(Io) when the folder or the pack cannot be read or written.
  static Result Pack(const std::filesystem::path& folder, const std::filesystem::path& pack);
};

}  // namespace Kelvox::Platform
