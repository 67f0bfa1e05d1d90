/*
 * Replays each regular file of the login stream fuzzer's corpus through CheckLoginStream, where
 * nullopt means the input passed.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/LoginStreamFuzz.h"
#include "support/TestPaths.h"

namespace Kelvox::Fuzz {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as saved, with no line ending translation.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every saved input of the login stream fuzzer, past findings included, yields events or a Platform::Error.
TEST(LoginStreamCorpusTest, EveryInputEndsInEventsOrAPlatformError) {
  const std::filesystem::path corpus = Testing::SourceDir() / "fuzz" / "corpus" / "fuzz_login_stream";
  // Stops here with the path in the message, since directory_iterator would throw on a missing
  // directory.
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  size_t replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(CheckLoginStream(ReadFile(entry.path())), std::nullopt) << entry.path().filename();
    ++replayed;
  }
  // An empty directory would otherwise pass without testing anything.
  EXPECT_GT(replayed, 0U) << "empty corpus " << corpus;
}

}  // namespace
}  // namespace Kelvox::Fuzz
