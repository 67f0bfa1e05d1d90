/*
 * Replays the regular files of the saved text corpus through CheckTextProperties, which returns
 * nullopt when an input passes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/TextFuzzChecks.h"
#include "support/TestPaths.h"

namespace Kelvox::Fuzz {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every saved fuzzer input, including past crashes, keeps passing the fuzzer's own checks.
TEST(FuzzCorpusReplayTest, TextCorpusKeepsEveryProperty) {
  const std::filesystem::path corpus = Testing::SourceDir() / "fuzz" / "corpus" / "fuzz_text";
  // Ends the test here if the folder is missing, because directory_iterator would throw on it.
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  size_t replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    const std::vector<uint8_t> input = ReadFile(entry.path());
    // EXPECT lets the loop go on, so one run names each failing file.
    EXPECT_EQ(CheckTextProperties(input), std::nullopt) << entry.path().filename();
    ++replayed;
  }
  // Without this count an empty folder would pass with nothing checked.
  EXPECT_GT(replayed, 0U) << "empty corpus " << corpus;
}

}  // namespace
}  // namespace Kelvox::Fuzz
