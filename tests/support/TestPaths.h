#pragma once
// Where the tests find the source tree (corpora, fixtures) and the built programs.

#include <filesystem>

namespace Kelvox::Testing {

std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();
// A fresh empty folder under the system's temporary folder, removed when the returned object dies.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace Kelvox::Testing
