/*
 * Publishes a small content tree with core, world and premium folders into a temporary output
 * folder, then checks what lands on disk. The tests read the manifest and packs back and repeat
 * the hashing, signature check and decryption with the platform's own classes, so the publisher's
 * records are compared with real bytes. The tests share one signing key but each has its own
 * folders, so revisions start afresh in each test and grow with every further publish inside it.
 */
#include "patchserver/PatchPublisher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/android/PackageArchive.h"
#include "platform/assets/FolderPacker.h"
#include "platform/crypto/AesCbcDecryptor.h"
#include "platform/crypto/RsaVerify.h"
#include "platform/crypto/Sha256.h"
#include "platform/text/Base64.h"
#include "support/TestPaths.h"

namespace Kelvox::PatchServer {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty vector.
std::vector<uint8_t> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first, as an ofstream does not create them. The stream is a temporary,
// so the text is flushed and the file closed before this returns.
void WriteText(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class PatchPublisherTest : public ::testing::Test {
 protected:
  // One key for the suite: RSA key generation is the slow part.
  static void SetUpTestSuite() { key_ = std::make_unique<SigningKey>(SigningKey::Generate(2048)); }
  static void TearDownTestSuite() { key_.reset(); }

  PatchPublisherTest() {
    WriteText(Content() / "core/KelvoxPremium/catalog.json", R"({"items":[]})");
    WriteText(Content() / "world/Maps/readme.txt", "the first map");
    WriteText(Content() / "premium/KelvoxPremium/mounts.json", R"({"mounts":[1,2,3]})");
  }
  fs::path Content() const { return folder_.Path() / "content"; }
  fs::path Out() const { return folder_.Path() / "out"; }
  // Repeated calls in one test write to the same output folder, which is what lets the next
  // revision follow from the last.
  PublishResult Publish(const PublishOptions& options = {}) {
    return PatchPublisher::Publish(Content(), Out(), *key_, options);
  }

  static std::unique_ptr<SigningKey> key_;
  Kelvox::Testing::TemporaryFolder folder_;
};

std::unique_ptr<SigningKey> PatchPublisherTest::key_;

TEST_F(PatchPublisherTest, WritesASignedEnvelopeWhosePayloadListsTheMembersInOrder) {
  const PublishResult result = Publish();
  // ordered_json keeps the members in file order; plain json would sort them by name and the order
  // checks here would mean nothing.
  const nlohmann::ordered_json envelope = nlohmann::ordered_json::parse(ReadFile(result.manifestFile));
  ASSERT_EQ(envelope.size(), 2u);
  EXPECT_EQ(envelope.begin().key(), "payload");
  const auto payload = Platform::Text::Base64Decode(envelope.at("payload").get<std::string>());
  const auto signature = Platform::Text::Base64Decode(envelope.at("signature").get<std::string>());
  EXPECT_TRUE(Platform::VerifyRsaPkcs1Sha256(key_->Modulus(), key_->Exponent(), payload, signature));
  std::vector<uint8_t> changed = payload;
  // One flipped bit in the middle of the payload must be enough to break the signature.
  changed[changed.size() / 2] ^= 1;
  EXPECT_FALSE(Platform::VerifyRsaPkcs1Sha256(key_->Modulus(), key_->Exponent(), changed, signature));

  const nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(payload);
  std::vector<std::string> members;
  for (const auto& [name, value] : manifest.items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"format", "minClient", "revision", "core", "world", "premium"}));
  EXPECT_EQ(manifest["format"], 2);
  EXPECT_EQ(manifest["minClient"], 2);
  EXPECT_EQ(manifest["revision"], 1);
  std::vector<std::string> pack;
  for (const auto& [name, value] : manifest["core"].items()) pack.push_back(name);
  EXPECT_EQ(pack, (std::vector<std::string>{"sha256", "bytes", "plainBytes"}));
}

TEST_F(PatchPublisherTest, NamesPublicPacksByTheirHashAndSize) {
  const PublishResult result = Publish();
  for (const PackRecord* pack : {&result.manifest.core, &result.manifest.world}) {
    const fs::path file = Out() / "public" / (pack->sha256 + ".pack");
    const auto bytes = ReadFile(file);
    EXPECT_EQ(Platform::HexLower(Platform::Sha256::Of(bytes)), pack->sha256);
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), pack->bytes);
    EXPECT_EQ(pack->plainBytes, pack->bytes);
  }
  // Packing the same folder again must give the same bytes, so a pack's hash, and with it its file
  // name, stays the same while the content does.
  const fs::path again = folder_.Path() / "core-again.pack";
  Platform::FolderPacker::Pack(Content() / "core", again);
  EXPECT_EQ(ReadFile(again), ReadFile(Out() / "public" / (result.manifest.core.sha256 + ".pack")));
}

TEST_F(PatchPublisherTest, ThePremiumPackIsAnIvAndPaddedCiphertextOfThePlainPack) {
  const PublishResult result = Publish();
  const PackRecord& premium = result.manifest.premium;
  // A 16-byte IV plus padding up to the next full block. With 100 plain bytes this is 96 + 32 =
  // 128: the IV and 112 bytes of ciphertext, 12 of them padding. With 96 it is also 128, as a full
  // block of padding is added.
  EXPECT_EQ(premium.bytes, premium.plainBytes / 16 * 16 + 32);
  const auto sealed = ReadFile(Out() / "premium" / (premium.sha256 + ".pack"));
  ASSERT_EQ(static_cast<int64_t>(sealed.size()), premium.bytes);
  EXPECT_EQ(Platform::HexLower(Platform::Sha256::Of(sealed)), premium.sha256);
  const auto key = ReadFile(result.premiumKeyFile);
  ASSERT_EQ(key.size(), 32u);
  // Exactly owner read and write: any group, other or execute bit fails the test.
  EXPECT_EQ(fs::status(result.premiumKeyFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  std::vector<uint8_t> plain(sealed.size() - 16);
  // The first 16 bytes are the IV and everything after them is ciphertext, so the output is 16
  // bytes shorter than the file.
  Platform::AesCbcDecryptor(key, std::span(sealed).first(16)).Transform(std::span(sealed).subspan(16), plain);
  // The last plain byte gives the padding length. The range is asserted before the resize, which
  // would otherwise cut by a meaningless amount.
  const size_t padding = plain.back();
  ASSERT_GE(padding, 1u);
  ASSERT_LE(padding, 16u);
  plain.resize(plain.size() - padding);
  const fs::path expected = folder_.Path() / "premium-plain.pack";
  Platform::FolderPacker::Pack(Content() / "premium", expected);
  EXPECT_EQ(plain, ReadFile(expected));
  EXPECT_EQ(static_cast<int64_t>(plain.size()), premium.plainBytes);
}

TEST_F(PatchPublisherTest, TheRevisionGrowsAndAClientPackageKeepsItsHeadersVersionCode) {
  EXPECT_EQ(Publish().manifest.revision, 1);
  const fs::path apk = folder_.Path() / "client.apk";
  // The version code 42 is only in the package's header; the options leave it unset, so the
  // publisher has to read it from there.
  Platform::PackageArchive::Write(apk, "ro.tamsko.kelvox", 42, std::vector<uint8_t>(1000, 7));
  PublishOptions options;
  options.apk = apk;
  options.minClient = 3;
  const PublishResult second = Publish(options);
  EXPECT_EQ(second.manifest.revision, 2);
  EXPECT_EQ(second.manifest.minClient, 3);
  ASSERT_TRUE(second.manifest.apk.has_value());
  EXPECT_EQ(second.manifest.apk->versionCode, 42);
  EXPECT_EQ(second.manifest.apk->bytes, static_cast<int64_t>(fs::file_size(apk)));
  EXPECT_EQ(ReadFile(Out() / "public" / (second.manifest.apk->sha256 + ".apk")), ReadFile(apk));
  const auto envelope = ReadFile(second.manifestFile);
  const auto payload = ManifestEnvelope::Payload(std::string(envelope.begin(), envelope.end()));
  // The package entry is the last member of the payload, and comparing ordered objects fixes the
  // order of its own members too.
  EXPECT_EQ(nlohmann::ordered_json::parse(payload).back(),
            (nlohmann::ordered_json{
                {"versionCode", 42}, {"sha256", second.manifest.apk->sha256}, {"bytes", second.manifest.apk->bytes}}));
  // A revision given in the options is used as it is, 9 here where 3 would follow. The next
  // publish without one counts on from it, to 10.
  options.revision = 9;
  options.apk.clear();
  EXPECT_EQ(Publish(options).manifest.revision, 9);
  EXPECT_EQ(Publish().manifest.revision, 10);
}

TEST_F(PatchPublisherTest, FailsWithoutACoreFolderOrWithAPackageOfNoHeader) {
  fs::remove_all(Content() / "core");
  EXPECT_ANY_THROW(Publish());
  WriteText(Content() / "core/a.txt", "a");
  PublishOptions options;
  options.apk = folder_.Path() / "plain.apk";
  WriteText(options.apk, "no header");
  EXPECT_ANY_THROW(Publish(options));
  // A version code in the options lets a package without a readable header be published.
  options.apkVersionCode = 5;
  EXPECT_EQ(Publish(options).manifest.apk->versionCode, 5);
}

TEST_F(PatchPublisherTest, TheTrustResourceHoldsTheKeysModulusAndExponent) {
  const nlohmann::ordered_json trust = nlohmann::ordered_json::parse(key_->TrustJson());
  EXPECT_EQ(Platform::Text::Base64Decode(trust.at("modulus").get<std::string>()), key_->Modulus());
  // The bytes 1, 0, 1 are 65537 with the highest byte first.
  EXPECT_EQ(Platform::Text::Base64Decode(trust.at("exponent").get<std::string>()), (std::vector<uint8_t>{1, 0, 1}));
  // 2048 bits are 256 bytes.
  EXPECT_EQ(key_->Modulus().size(), 256u);
  const fs::path pem = folder_.Path() / "public.pem";
  WriteText(pem, key_->PublicPem());
  // The public PEM alone, and a key read back from its private PEM, must both lead to the same
  // trust resource.
  EXPECT_EQ(TrustJsonOfPem(pem), key_->TrustJson());
  EXPECT_EQ(SigningKey::FromPem(key_->PrivatePem()).TrustJson(), key_->TrustJson());
}

}  // namespace
}  // namespace Kelvox::PatchServer
