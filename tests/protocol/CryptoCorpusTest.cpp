#include <gtest/gtest.h>

#include "../../fuzz/CipherPeerFuzz.h"
#include "../../fuzz/OpeningFuzz.h"
#include "support/FuzzCorpus.h"

namespace Kelvox::Fuzz {
namespace {

// Every saved input of the two key agreement fuzzers, past findings included, keeps its target's property:
// the opening ends as the server's plan says and a completed one carries bytes unchanged both ways; the
// cipher library accepts exactly the peer values the harness's own subgroup check accepts.
TEST(CryptoCorpusTest, EverySavedInputKeepsItsProperty) {
  struct Target {
    const char* name = "";
    std::optional<std::string> (*check)(std::span<const uint8_t>) = nullptr;
  };
  for (const Target& target : {Target{"fuzz_opening", CheckOpening}, Target{"fuzz_cipher_peer", CheckCipherPeer}}) {
    SCOPED_TRACE(target.name);
    Testing::ExpectCorpusHolds(target.name, target.check);
  }
}

}  // namespace
}  // namespace Kelvox::Fuzz
