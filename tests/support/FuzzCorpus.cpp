/*
 * Loads a whole corpus folder into memory, one name and byte vector per regular file.
 */
#include "support/FuzzCorpus.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/TestPaths.h"

namespace Kelvox::Testing {

std::vector<CorpusInput> ReadCorpus(std::string_view target) {
  const std::filesystem::path folder = SourceDir() / "fuzz" / "corpus" / target;
  std::vector<CorpusInput> inputs;
  std::error_code error;
  // With an error code a folder that cannot be opened yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    inputs.push_back({entry.path().filename().string(),
                      {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}});
  }
  // Directory order is unspecified; sorting keeps the replay order the same on every machine.
  std::ranges::sort(inputs, {}, &CorpusInput::name);
  return inputs;
}

}  // namespace Kelvox::Testing
