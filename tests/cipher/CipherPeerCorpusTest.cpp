#include <gtest/gtest.h>

#include "../../fuzz/CipherPeerFuzz.h"
#include "support/FuzzCorpus.h"

namespace Kelvox::Fuzz {
namespace {

// Every saved input of the cipher peer fuzzer, past findings included: the library accepts exactly the values
// the harness's own subgroup check accepts, and agreements with a second handle carry bytes both ways.
TEST(CipherPeerCorpusTest, AcceptanceFollowsTheSubgroupCheck) {
  const std::vector<Testing::CorpusInput> corpus = Testing::ReadCorpus("fuzz_cipher_peer");
  ASSERT_FALSE(corpus.empty());
  for (const Testing::CorpusInput& input : corpus) {
    EXPECT_EQ(CheckCipherPeer(input.bytes), std::nullopt) << input.name;
  }
}

}  // namespace
}  // namespace Kelvox::Fuzz
