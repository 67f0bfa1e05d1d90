#pragma once
// The saved inputs of one fuzz target (fuzz/corpus/<target>/), for the tests that replay them on every build.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvox::Testing {

struct CorpusInput {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Every regular file of the target's corpus, in name order; an empty list when the folder is missing or empty.
std::vector<CorpusInput> ReadCorpus(std::string_view target);

}  // namespace Kelvox::Testing
