#pragma once
// The saved inputs of one fuzz target (fuzz/corpus/<target>/), for the tests that replay them on every build.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace Kelvox::Testing {

struct CorpusInput {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Every regular file of the target's corpus, in name order; an empty list when the folder is missing or empty.
std::vector<CorpusInput> ReadCorpus(std::string_view target);

// Runs the target's own check on each saved input; the check returns nullopt or what it found broken.
template <class Check>
void ExpectCorpusHolds(std::string_view target, Check&& check) {
  const std::vector<CorpusInput> corpus = ReadCorpus(target);
  ASSERT_FALSE(corpus.empty()) << "no saved inputs for " << target;
  for (const CorpusInput& input : corpus) {
    const std::optional<std::string> broken = check(std::span<const uint8_t>(input.bytes));
    EXPECT_EQ(broken, std::nullopt) << input.name;
  }
}

}  // namespace Kelvox::Testing
