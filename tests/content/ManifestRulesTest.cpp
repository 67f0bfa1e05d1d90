/*
 * Runs manifests through verification and checks which are accepted and with which error the
 * others are refused. The helpers start from a valid payload, change it and sign the result, so a
 * row can break one rule while the signature still holds; rows about the envelope or the signature
 * build the body by hand. A table drives the accept-or-refuse test. The tests after it cover the
 * fields read, the variant that logs instead of throwing, and where the trusted key comes from.
 * Each fixture writes the trust resource before it starts the runtime.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "content/ManifestFixture.h"
#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/text/Base64.h"

namespace Kelvox::Network {
namespace {

using nlohmann::json;
using Platform::ErrorKind;
using Testing::ManifestSigner;

// A view, not a copy: the string must outlive the span. A temporary passed straight into a verify
// call is fine, since it lives to the end of the full expression.
std::span<const uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The change is made before signing, so the signature matches the altered payload and a refusal
// comes from the payload rules, not from the signature.
std::string Signed(const std::function<void(json&)>& change) {
  json payload = ManifestSigner::ValidPayload();
  change(payload);
  return ManifestSigner::Sign(payload.dump());
}
// Takes both members as they are and signs nothing, which lets a row pair a payload with a
// signature that does not belong to it.
std::string Envelope(std::string_view payload, std::string_view signature) {
  return json{{"payload", payload}, {"signature", signature}}.dump();
}
// The accepted rows follow bytes = (plainBytes / 16 + 2) * 16 in whole numbers: 15 gives 32, 16
// gives 48 and 32 gives 64. A plain size that is a multiple of 16 therefore still gains a full
// extra block, which is why 16 with 32 is refused.
std::string SetPremium(int64_t plainBytes, int64_t bytes) {
  return Signed([&](json& p) { p["premium"]["plainBytes"] = plainBytes, p["premium"]["bytes"] = bytes; });
}
// Sets both sizes, because a core pack whose two sizes differ is refused by itself (see
// CorePlainBytesDiffer) and would hide the size limit under test.
std::string SetCoreBytes(int64_t bytes) {
  return Signed([&](json& p) { p["core"]["bytes"] = bytes, p["core"]["plainBytes"] = bytes; });
}
const json kApk = {{"versionCode", 42}, {"sha256", std::string(64, 'c')}, {"bytes", 4096}};

// The body is a function, so signing, and generating a second key, happens only when the row's
// test runs and not while the table is built.
struct RuleCase {
  const char* name = "";
  std::function<std::string()> body{};
  // None: the manifest is accepted.
  std::optional<ErrorKind> kind{};
  // For the rules themselves, the error names the rule.
  const char* rule = "";
};
void PrintTo(const RuleCase& row, std::ostream* out) { *out << row.name; }

// The expected errors also pin the order of the checks: 65537 bytes of "x" are no JSON, yet the
// size is what gets reported. In the payload, a wrong JSON type mostly gives Json, while a
// missing, null or out-of-range value gives InvalidData; an "apk" that is no object has a message
// of its own. FormatOutOfInt32 uses 4294967298, which is 2^32 + 2: cut to 32 bits it would become
// 2, the accepted format, so the reader must refuse it rather than truncate.
const std::vector<RuleCase>& Cases() {
  static const std::vector<RuleCase> cases = {
      {"Valid", [] { return Signed([](json&) {}); }},
      {"SizeCapBeforeAnyParsing", [] { return std::string(65537, 'x'); }, ErrorKind::InvalidData, "Manifest size"},
      {"ExactlyAtTheSizeCap",
       [] {
         // Blanks after the JSON bring the body to exactly 65536 bytes, one less than the refused
         // row above. The signed body must be shorter than that, or the unsigned subtraction would
         // wrap.
         std::string body = Signed([](json&) {});
         return body + std::string(65536 - body.size(), ' ');
       }},
      {"OneChangedPayloadByte",
       [] {
         std::string payload = ManifestSigner::ValidPayload().dump();
         const std::string signature = json::parse(ManifestSigner::Sign(payload))["signature"];
         // The digit stands 11 characters after the opening quote: 10 for the quoted name and 1
         // for the colon. Revision 6 is as valid as 5 and the length stays the same, so only the
         // signature can give the change away.
         payload[payload.find("\"revision\":5") + 11] = '6';
         return Envelope(Platform::Text::Base64Encode(BytesOf(payload)), signature);
       },
       ErrorKind::InvalidData, "Manifest signature"},
      {"AnotherKey",
       [] {
         // Static, so the key is generated once per process even when the tests are repeated.
         static const auto other = PatchServer::SigningKey::Generate(2048);
         return PatchServer::ManifestEnvelope::Sign(ManifestSigner::ValidPayload().dump(), other);
       },
       ErrorKind::InvalidData, "Manifest signature"},
      {"MembersInTheOtherOrder",
       [] {
         // Joined by hand because a json object writes its members sorted by name, which would put
         // "payload" first again.
         const json envelope = json::parse(Signed([](json&) {}));
         return "{\"signature\":" + envelope["signature"].dump() + ",\"payload\":" + envelope["payload"].dump() + "}";
       }},
      {"EscapedSlashesAndBlanks",
       [] {
         std::string body = Signed([](json&) {});
         // After the insertion the slash stands at at + 1, so the search resumes at at + 2;
         // resuming any earlier would find the same slash for ever. JSON reads the escaped slash
         // as a plain one, so the signed content is unchanged.
         for (size_t at = body.find('/'); at != std::string::npos; at = body.find('/', at + 2)) body.insert(at, "\\");
         return " " + body.replace(body.find(':'), 1, " : ");
       }},
      {"EmptyEnvelope", [] { return std::string("{}"); }, ErrorKind::InvalidData, "Manifest signature"},
      {"BadBase64", [] { return Envelope("not*base64", "AAAA"); }, ErrorKind::Format},
      {"BodyNotUtf8", [] { return std::string("{\"payload\":\"\xff\"}"); }, ErrorKind::Format},
      {"PayloadNotUtf8", [] { return ManifestSigner::Sign("{\"format\":\"\xc3\x28\"}"); }, ErrorKind::Format},
      {"EnvelopeNotJson", [] { return std::string("manifest"); }, ErrorKind::Json},
      {"EnvelopeAnArray", [] { return std::string("[]"); }, ErrorKind::Json},
      {"PayloadOfWrongKind", [] { return std::string(R"({"payload":5,"signature":""})"); }, ErrorKind::Json},
      {"PayloadNotAnObject", [] { return ManifestSigner::Sign("[1,2]"); }, ErrorKind::InvalidData, "Manifest shape"},
      {"ApkAbsent", [] { return Signed([](json& p) { p.erase("apk"); }); }},
      {"ApkNull", [] { return Signed([](json& p) { p["apk"] = nullptr; }); }},
      {"ApkValid", [] { return Signed([](json& p) { p["apk"] = kApk; }); }},
      {"ApkString", [] { return Signed([](json& p) { p["apk"] = "package"; }); }, ErrorKind::InvalidData,
       "Manifest APK shape"},
      {"ApkArray", [] { return Signed([](json& p) { p["apk"] = json::array({kApk}); }); }, ErrorKind::InvalidData,
       "Manifest APK shape"},
      {"ApkEmptyObject", [] { return Signed([](json& p) { p["apk"] = json::object(); }); }, ErrorKind::InvalidData,
       "Manifest shape"},
      {"PremiumPlain1Needs32", [] { return SetPremium(1, 32); }},
      {"PremiumPlain15Needs32", [] { return SetPremium(15, 32); }},
      {"PremiumPlain16Needs48", [] { return SetPremium(16, 48); }},
      {"PremiumPlain17Needs48", [] { return SetPremium(17, 48); }},
      {"PremiumPlain32Needs64", [] { return SetPremium(32, 64); }},
      {"PremiumPlain16With32", [] { return SetPremium(16, 32); }, ErrorKind::InvalidData, "Manifest shape"},
      {"PremiumPlain0", [] { return SetPremium(0, 32); }, ErrorKind::InvalidData, "Manifest shape"},
      {"PackOf3GiB", [] { return SetCoreBytes(3221225472); }},
      {"PackOneByteOver3GiB", [] { return SetCoreBytes(3221225473); }, ErrorKind::InvalidData, "Manifest shape"},
      {"PackOf0Bytes", [] { return SetCoreBytes(0); }, ErrorKind::InvalidData, "Manifest shape"},
      {"CorePlainBytesDiffer", [] { return Signed([](json& p) { p["core"]["plainBytes"] = 99; }); },
       ErrorKind::InvalidData, "Manifest shape"},
      {"UpperCaseHash", [] { return Signed([](json& p) { p["world"]["sha256"] = std::string(64, 'A'); }); },
       ErrorKind::InvalidData, "Manifest shape"},
      {"Format3", [] { return Signed([](json& p) { p["format"] = 3; }); }, ErrorKind::InvalidData, "Manifest shape"},
      {"FormatAbsent", [] { return Signed([](json& p) { p.erase("format"); }); }, ErrorKind::InvalidData,
       "Manifest shape"},
      {"Revision0", [] { return Signed([](json& p) { p["revision"] = 0; }); }, ErrorKind::InvalidData,
       "Manifest shape"},
      {"MinClient0", [] { return Signed([](json& p) { p["minClient"] = 0; }); }, ErrorKind::InvalidData,
       "Manifest shape"},
      {"WorldAbsent", [] { return Signed([](json& p) { p.erase("world"); }); }, ErrorKind::InvalidData,
       "Manifest shape"},
      {"PremiumNull", [] { return Signed([](json& p) { p["premium"] = nullptr; }); }, ErrorKind::InvalidData,
       "Manifest shape"},
      {"RevisionWithFraction", [] { return Signed([](json& p) { p["revision"] = 5.5; }); }, ErrorKind::Json},
      {"RevisionAsText", [] { return Signed([](json& p) { p["revision"] = "5"; }); }, ErrorKind::Json},
      {"FormatOutOfInt32", [] { return Signed([](json& p) { p["format"] = 4294967298LL; }); }, ErrorKind::Json},
      {"ApkVersionOutOfInt32",
       [] { return Signed([](json& p) { p["apk"] = kApk, p["apk"]["versionCode"] = -3000000000LL; }); },
       ErrorKind::Json},
      {"CoreAsText", [] { return Signed([](json& p) { p["core"] = "core"; }); }, ErrorKind::Json},
      {"HashAsNumber", [] { return Signed([](json& p) { p["core"]["sha256"] = 7; }); }, ErrorKind::Json},
  };
  return cases;
}

// Takes its parameter through WithParamInterface, since the fixture already brings the GoogleTest
// base class and TestWithParam would add a second one.
class ManifestRulesTest : public Testing::ContentFixture, public ::testing::WithParamInterface<RuleCase> {
 protected:
  void SetUp() override {
    WriteResource("TamskoPatchTrust.json", ManifestSigner::Key().TrustJson());
    Start();
  }
};

TEST_P(ManifestRulesTest, AcceptsOrRejectsWithTheNamedRule) {
  const RuleCase& rule = GetParam();
  const std::string body = rule.body();
  if (!rule.kind) {
    EXPECT_NO_THROW(PatchContent::VerifyManifest(BytesOf(body)));
    return;
  }
  // Caught by hand rather than with EXPECT_THROW, because both the kind and the message are
  // compared. An exception of another type escapes and fails the test.
  try {
    PatchContent::VerifyManifest(BytesOf(body));
    ADD_FAILURE() << "accepted";
  } catch (const Platform::Error& error) {
    EXPECT_EQ(error.Kind(), *rule.kind) << error.what();
    // Rows of kind Format and Json leave the rule empty, so their message text is not pinned; the
    // InvalidData rows all name theirs.
    if (*rule.rule != '\0') {
      EXPECT_STREQ(error.what(), rule.rule);
    }
  }
}

// The row names become part of the test names, so a new row needs a unique name of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Manifests, ManifestRulesTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

class ManifestReadTest : public Testing::ContentFixture {
 protected:
  void SetUp() override {
    WriteResource("TamskoPatchTrust.json", ManifestSigner::Key().TrustJson());
    Start();
  }
};

TEST_F(ManifestReadTest, ReadsEveryFieldAndTheClientPackage) {
  // The unknown member "ignored" must not cause a refusal, so a publisher can add members without
  // shutting out this reader.
  const std::string body = Signed([](json& p) { p["apk"] = kApk, p["ignored"] = {{"any", 1}}; });
  const PatchContent::Manifest manifest = PatchContent::VerifyManifest(BytesOf(body));
  EXPECT_EQ(manifest.format, 2);
  EXPECT_EQ(manifest.minClient, 2);
  EXPECT_EQ(manifest.revision, 5);
  EXPECT_EQ(manifest.core, (PatchContent::Pack{std::string(64, '1'), 100, 100}));
  EXPECT_EQ(manifest.world, (PatchContent::Pack{std::string(64, '2'), 200, 200}));
  EXPECT_EQ(manifest.premium, (PatchContent::Pack{std::string(64, '3'), 48, 16}));
  ASSERT_TRUE(manifest.apk);
  EXPECT_EQ(*manifest.apk, (AndroidClientUpdate::Release{42, std::string(64, 'c'), 4096}));

  // An absent "apk" and a null one must read the same: no client package.
  EXPECT_FALSE(PatchContent::VerifyManifest(BytesOf(Signed([](json&) {}))).apk);
  EXPECT_FALSE(PatchContent::VerifyManifest(BytesOf(Signed([](json& p) { p["apk"] = nullptr; }))).apk);
}

TEST_F(ManifestReadTest, TryManifestTurnsARejectionIntoNoneWithAWarningNamingTheKind) {
  EXPECT_TRUE(PatchContent::TryManifest(BytesOf(Signed([](json&) {}))));
  EXPECT_FALSE(log_.Contains("manifest rejected"));

  const std::pair<std::string, std::string> rejected[] = {
      {Signed([](json& p) { p["revision"] = 0; }), "TAMSK_PATCH manifest rejected: InvalidData"},
      {Envelope("@@", ""), "TAMSK_PATCH manifest rejected: Format"},
      {"{", "TAMSK_PATCH manifest rejected: Json"},
  };
  for (const auto& [body, warning] : rejected) {
    EXPECT_FALSE(PatchContent::TryManifest(BytesOf(body)));
    // Only the newest line is compared, so the warning must be the last thing a rejected call
    // logs. The emptiness check comes first because back() on an empty vector is undefined.
    const auto lines = log_.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Platform::LogLine{Platform::LogLevel::Warning, warning}));
  }
}

// The body is correctly signed, so the missing trust resource is the only reason left to refuse
// it. The old runtime is destroyed before a new one starts without the file.
TEST_F(ManifestReadTest, WithoutTheTrustResourceNothingIsAccepted) {
  std::filesystem::remove(ResourcesFolder() / "TamskoPatchTrust.json");
  runtime_.reset();
  Start();
  try {
    PatchContent::VerifyManifest(BytesOf(Signed([](json&) {})));
    ADD_FAILURE() << "accepted";
  } catch (const Platform::Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::InvalidData);
    EXPECT_STREQ(error.what(), "Patch trust missing");
  }
}

TEST_F(ManifestReadTest, TheTrustComesFromTheBuiltInResourcesNeverFromAMountedPack) {
  std::filesystem::remove(ResourcesFolder() / "TamskoPatchTrust.json");
  runtime_.reset();
  Start();
  auto core = MountPack("core.pack", [](Platform::PackWriter& w) {
    w.AddText(std::string(PatchContent::TrustResource), ManifestSigner::Key().TrustJson());
  });
  auto world = MountPack("world.pack", [](Platform::PackWriter& w) { w.AddScene("Scenes/a.scene", "map"); });
  PatchContent::Adopt(Checked(core, world));
  // Shows that the mounted pack really serves the resource under this name. Without this check,
  // the refusal below could just mean that the pack was never mounted.
  ASSERT_TRUE(PatchContent::Load<Platform::TextAsset>(PatchContent::TrustResource));
  EXPECT_FALSE(PatchContent::TryManifest(BytesOf(Signed([](json&) {}))));
}

}  // namespace
}  // namespace Kelvox::Network
