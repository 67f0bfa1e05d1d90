#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/DecoderFuzzChecks.h"
#include "support/TestPaths.h"

namespace Kelvox::Fuzz {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Target {
  const char* name = "";
  Failure (*entry)(std::span<const uint8_t>) = nullptr;
};

// Every saved input of the decoder fuzzers, past findings included, still gives events or a platform error.
TEST(FuzzCorpusReplayTest, DecoderCorporaGiveEventsOrErrorsOnly) {
  const Target targets[] = {
      {"fuzz_framer", FuzzFramer},       {"fuzz_dispatch", FuzzDispatch}, {"fuzz_shop", FuzzShop},
      {"fuzz_messenger", FuzzMessenger}, {"fuzz_quest", FuzzQuest},       {"fuzz_records", FuzzRecords},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    const std::filesystem::path corpus = Testing::SourceDir() / "fuzz" / "corpus" / target.name;
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(target.entry(ReadFile(entry.path())), std::nullopt) << entry.path().filename();
      ++replayed;
    }
    EXPECT_GT(replayed, 0U) << "empty corpus " << corpus;
  }
}

}  // namespace
}  // namespace Kelvox::Fuzz
