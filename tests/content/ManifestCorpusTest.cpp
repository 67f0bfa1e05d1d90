#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>
#include <vector>

#include "../../fuzz/ManifestFuzz.h"
#include "content/ManifestFixture.h"
#include "support/TestPaths.h"

namespace Kelvox::Network::Testing {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A runtime that trusts the suite's key, as the fuzzer's runtime trusts its own.
class ManifestCorpusTest : public ContentFixture {
 protected:
  void SetUp() override {
    WriteResource("TamskoPatchTrust.json", ManifestSigner::Key().TrustJson());
    Start();
  }
  static std::filesystem::path Corpus() { return Kelvox::Testing::SourceDir() / "fuzz" / "corpus" / "fuzz_manifest"; }
};

// Every saved input of the manifest fuzzer, past findings included, yields a conforming manifest or a
// Platform::Error, alike in both envelope forms.
TEST_F(ManifestCorpusTest, EveryInputEndsInAManifestOrAPlatformError) {
  ASSERT_TRUE(std::filesystem::is_directory(Corpus())) << Corpus();
  size_t replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Corpus())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(Fuzz::CheckManifestInput(ReadFile(entry.path()), ManifestSigner::Key()), std::nullopt)
        << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0U) << "empty corpus " << Corpus();
}

// The signing mode must get past the signature, or the fuzzer never reaches the payload rules.
TEST_F(ManifestCorpusTest, SignedSeedsReachThePayloadRules) {
  struct Seed {
    const char* file = "";
    bool accepted = false;
  };
  const Seed seeds[] = {{"signed-valid", true}, {"signed-apk-null", true}, {"signed-apk-object", true},
                        {"signed-apk-array", false}, {"raw-published-form", false}};
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.file);
    const std::vector<uint8_t> input = ReadFile(Corpus() / seed.file);
    ASSERT_FALSE(input.empty());
    const Fuzz::ManifestVerdict verdict = Fuzz::VerifyBody(Fuzz::ManifestBody(input, ManifestSigner::Key()));
    EXPECT_EQ(std::holds_alternative<PatchContent::Manifest>(verdict), seed.accepted);
  }
}

// The large seeds stand at the envelope's size limit, so the fuzzer tries the large-input paths: the envelope
// of one is just inside it and the payload rules take it, the other's is just past it and refused for its size.
TEST_F(ManifestCorpusTest, TheLargeSeedsStandAtTheEnvelopeLimit) {
  constexpr auto limit = static_cast<size_t>(PatchContent::MaxManifestBytes);
  const std::vector<uint8_t> inside = ReadFile(Corpus() / "signed-envelope-at-limit");
  const std::vector<uint8_t> insideBody = Fuzz::ManifestBody(inside, ManifestSigner::Key());
  EXPECT_LE(insideBody.size(), limit);
  EXPECT_GT(insideBody.size(), limit - 8);
  EXPECT_TRUE(std::holds_alternative<PatchContent::Manifest>(Fuzz::VerifyBody(insideBody)));

  const std::vector<uint8_t> past = ReadFile(Corpus() / "signed-envelope-past-limit");
  const std::vector<uint8_t> pastBody = Fuzz::ManifestBody(past, ManifestSigner::Key());
  EXPECT_GT(pastBody.size(), limit);
  EXPECT_LT(pastBody.size(), limit + 8);
  EXPECT_EQ(Fuzz::VerifyBody(pastBody), Fuzz::ManifestVerdict(Platform::ErrorKind::InvalidData));
}

}  // namespace
}  // namespace Kelvox::Network::Testing
