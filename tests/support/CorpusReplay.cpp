/*
 * Hands the raw bytes of each regular file in a corpus folder to the caller's check and counts
 * them, so a folder without inputs fails as well.
 */
#include "support/CorpusReplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/TestPaths.h"

namespace Kelvox::Testing {

void ReplayCorpus(std::string_view target,
                  const std::function<std::optional<std::string>(std::span<const uint8_t>)>& check) {
  SCOPED_TRACE(target);
  const std::filesystem::path corpus = SourceDir() / "fuzz" / "corpus" / target;
  // Leaves the function when the folder does not exist; the iterator below would throw instead.
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  size_t replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // EXPECT, not ASSERT, so one broken input does not hide the ones after it.
    EXPECT_EQ(check(input), std::nullopt) << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0U) << "empty corpus " << corpus;
}

}  // namespace Kelvox::Testing
