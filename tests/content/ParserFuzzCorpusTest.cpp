#include <gtest/gtest.h>

#include <filesystem>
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
#include "support/TestPaths.h"

namespace Kelvox::Fuzz {
namespace {

struct Target {
  const char* name = "";
  Failure (*entry)(std::span<const uint8_t>) = nullptr;
};

// Every saved input of the parser fuzzers, past findings included, keeps its target's properties.
TEST(ParserFuzzCorpusTest, EverySavedInputKeepsItsTargetsProperties) {
  const Target targets[] = {
      {"fuzz_secret_json", CheckSecretJson}, {"fuzz_local_files", CheckLocalFile}, {"fuzz_pack", CheckPackInput},
      {"fuzz_format", CheckFormats},         {"fuzz_hosts", CheckHosts},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    const std::filesystem::path corpus = Testing::SourceDir() / "fuzz" / "corpus" / target.name;
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(target.entry(ReadWholeFile(entry.path())), std::nullopt) << entry.path().filename();
      ++replayed;
    }
    EXPECT_GT(replayed, 0U) << "empty corpus " << corpus;
  }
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
