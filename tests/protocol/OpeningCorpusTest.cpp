#include <gtest/gtest.h>

#include "../../fuzz/OpeningFuzz.h"
#include "support/FuzzCorpus.h"

namespace Kelvox::Fuzz {
namespace {

// Every saved input of the opening fuzzer, past findings included: the opening ends as the server's plan
// says, and a completed one carries the bytes after it unchanged both ways.
TEST(OpeningCorpusTest, EveryOpeningEndsAsThePlanSays) {
  const std::vector<Testing::CorpusInput> corpus = Testing::ReadCorpus("fuzz_opening");
  ASSERT_FALSE(corpus.empty());
  for (const Testing::CorpusInput& input : corpus) {
    EXPECT_EQ(CheckOpening(input.bytes), std::nullopt) << input.name;
  }
}

}  // namespace
}  // namespace Kelvox::Fuzz
