/*
 * Turns the build's path macros into paths and manages a temporary folder's life.
 */
#include "support/TestPaths.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace Kelvox::Testing {

std::filesystem::path SourceDir() { return KELVOX_SOURCE_DIR; }
std::filesystem::path BinaryDir() { return KELVOX_BINARY_DIR; }

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-test-XXXXXX").string();
  // mkdtemp replaces the six X's in the string itself, so afterwards it holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace Kelvox::Testing
