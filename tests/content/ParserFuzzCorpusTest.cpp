#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../fuzz/FormatFuzz.h"
#include "../../fuzz/FreedSecretWatch.h"
#include "../../fuzz/HostsFuzz.h"
#include "../../fuzz/LocalFilesFuzz.h"
#include "../../fuzz/PackFuzz.h"
#include "../../fuzz/SecretJsonFuzz.h"
#include "platform/core/SecretBytes.h"
#include "support/FuzzCorpus.h"

namespace Kelvox::Fuzz {
namespace {

// Every saved input of the parser fuzzers, past findings included, keeps its target's properties.
TEST(ParserFuzzCorpusTest, EverySavedInputKeepsItsTargetsProperties) {
  Testing::ExpectCorpusHolds("fuzz_secret_json", CheckSecretJson);
  Testing::ExpectCorpusHolds("fuzz_local_files", CheckLocalFile);
  Testing::ExpectCorpusHolds("fuzz_pack", CheckPackInput);
  Testing::ExpectCorpusHolds("fuzz_format", CheckFormats);
  Testing::ExpectCorpusHolds("fuzz_hosts", CheckHosts);
}

// The secret JSON target's wipe check is only as good as its watch: a text freed in the clear must be seen, and
// one freed from wiped memory must not.
TEST(ParserFuzzCorpusTest, TheWipeWatchSeesOnlySecretsFreedInTheClear) {
  ASSERT_TRUE(FreedSecretWatch::Active()) << "this build has no AddressSanitizer free hook";
  const std::string secret = "Bearer t0k3n-of-the-watch";
  FreedSecretWatch watch({secret, "never-freed-at-all"});
  watch.Open();
  auto clear = std::make_unique<std::string>("padding before " + secret + " and after");
  clear.reset();
  watch.Close();
  EXPECT_EQ(watch.Unwiped(), std::vector<std::string>{secret});

  FreedSecretWatch second({secret});
  second.Open();
  auto wiped = std::make_unique<Platform::SecretBytes>(Platform::SecretBytes::FromText(secret));
  wiped.reset();
  second.Close();
  EXPECT_TRUE(second.Unwiped().empty());
}

}  // namespace
}  // namespace Kelvox::Fuzz
