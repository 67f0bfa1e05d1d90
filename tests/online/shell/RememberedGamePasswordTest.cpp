/*
 * Exercises how a game password is sealed with the Android keystore, kept in the preferences and
 * given back, and what happens on the desktop, where sealing is refused. Protect and Unprotect are
 * tried directly for layout, binding and damaged input; Store and Recall are tried across a
 * restart, by ending the runtime and starting another on the same data folder. The log is checked
 * throughout, because a failed opening must stay silent and a refused save must warn without
 * showing the password.
 */
#include "online/shell/RememberedGamePassword.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/android/AndroidBridge.h"
#include "platform/crypto/AesGcm.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/text/Base64.h"

namespace Kelvox::Network {
namespace {

using Platform::GcmSealed;
using Platform::Preferences;
using Platform::SecretBytes;
using Platform::Text::Base64Decode;
using Platform::Text::Base64Encode;

constexpr std::string_view kHost = "Game.Kelvox.RO";
constexpr std::string_view kAccount = "Ana";
// The two non-ASCII letters take two bytes each in UTF-8, so these 10 characters are 12 bytes; the
// size checks below count bytes.
constexpr std::string_view kPassword = "Parolă-9 Ț";

SecretBytes Secret(std::string_view text) { return SecretBytes::FromText(text); }

// The span borrows the text's memory, so the text must outlive it.
std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RememberedGamePasswordTest : public Platform::Testing::RuntimeFixture {
 protected:
  // The assignment replaces the whole argument list, leaving the platform switch as the only
  // argument.
  Platform::RuntimeOptions AndroidOptions() {
    Platform::RuntimeOptions options = Options();
    options.arguments = {"-kelvo-platform=android"};
    return options;
  }
  void StartAndroid() { Start(AndroidOptions()); }
  Preferences& Prefs() { return Get<Preferences>(); }
  std::filesystem::path KeyFile() { return Options().dataFolder / "android-system" / "keystore.bin"; }
  // A refused Protect is reported as a failure but does not stop the test; the caller then goes on
  // with an empty string.
  std::string Saved(std::string_view password = kPassword) {
    const auto saved = RememberedGamePassword::Protect(Secret(password), kHost, kAccount);
    EXPECT_TRUE(saved.has_value());
    return saved.value_or("");
  }
};

TEST_F(RememberedGamePasswordTest, TheSavedTextIsBase64OfNonceCiphertextAndTagBoundToHostAndAccount) {
  StartAndroid();
  const std::vector<std::string> passwords{"a", std::string(kPassword), std::string(200, 'p'), ""};
  for (const std::string& password : passwords) {
    const std::string saved = Saved(password);
    const std::vector<uint8_t> bytes = Base64Decode(saved);
    // 28 is the 12-byte nonce plus the 16-byte tag, and GCM ciphertext is as long as its
    // plaintext: "a" gives 29 bytes, the 200-letter password 228 and the empty one just 28.
    ASSERT_EQ(bytes.size(), 28 + password.size()) << password;
    EXPECT_EQ(Base64Encode(bytes), saved) << "canonical Base64, no line breaks";

    // The stored layout opens with the keystore's key and the lower-cased pair as associated data.
    const GcmSealed sealed = GcmSealed::Split(bytes);
    // Opening goes straight to the keystore instead of through Unprotect, so a change to the
    // stored layout or to the associated data fails here even if Protect and Unprotect change
    // together.
    const SecretBytes plain = Get<Platform::AndroidBridge>().Keys().Open(RememberedGamePassword::KeyAlias, sealed,
                                                                        BytesOf("game.kelvox.ro\nana"));
    EXPECT_EQ(plain.View(), password);
    // Unprotect also answers with an empty secret when it fails, so for an empty password the
    // comparison could not tell success from failure.
    if (!password.empty()) {
      EXPECT_EQ(RememberedGamePassword::Unprotect(saved, "game.kelvox.ro", "ANA").View(), password)
          << "the host and account match ignoring case";
    }
  }
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(RememberedGamePasswordTest, WhatDoesNotOpenGivesNothingAndLogsNothing) {
  StartAndroid();
  // Forty bytes are enough for nonce, tag and 12 bytes of ciphertext, so length is not what stops
  // it. This has to come before Saved(), whose Protect creates the key.
  EXPECT_EQ(RememberedGamePassword::Unprotect(Base64Encode(std::vector<uint8_t>(40, 7)), kHost, kAccount).Size(), 0u)
      << "no key yet";
  const std::string saved = Saved();
  const std::vector<uint8_t> bytes = Base64Decode(saved);
  // Each call works on a fresh copy, so a case differs from the good bytes by a single bit. Index
  // 0 is in the nonce, 12 is the first ciphertext byte and the last index is in the tag.
  const auto flipped = [&](size_t index) {
    std::vector<uint8_t> changed = bytes;
    changed[index] ^= 0x01;
    return Base64Encode(changed);
  };
  // The 12-byte password gives 40 bytes, hence 56 Base64 characters ending in two padding signs.
  // Without padding, the MissingPadding case would pass the unchanged text and open.
  ASSERT_NE(saved.find('='), std::string::npos);
  // Protect accepts bytes that are not UTF-8; it is the opening that turns them down.
  const auto notUtf8 = RememberedGamePassword::Protect(Secret("\xFF\xFEpass"), kHost, kAccount);
  ASSERT_TRUE(notUtf8.has_value());
  struct Case {
    const char* name = "";
    std::string saved;
    std::string_view host = kHost;
    std::string_view account = kAccount;
  };
  const std::vector<Case> cases{
      {"OtherHost", saved, "game2.kelvox.ro"},
      {"OtherAccount", saved, kHost, "Ana2"},
      {"AccountWithBlanks", saved, kHost, " Ana"},
      {"FlippedNonceByte", flipped(0)},
      {"FlippedCiphertextByte", flipped(12)},
      {"FlippedTagByte", flipped(bytes.size() - 1)},
      {"TwentySevenBytes", Base64Encode(std::span(bytes).first(27))},
      {"OneByteMissing", Base64Encode(std::span(bytes).first(bytes.size() - 1))},
      {"NotBase64", "@@@"},
      {"MissingPadding", saved.substr(0, saved.find('='))},
      {"DataAfterPadding", "QQ==QQ=="},
      {"Empty", ""},
      {"PlaintextNotUtf8", *notUtf8},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(RememberedGamePassword::Unprotect(c.saved, c.host, c.account).Empty()) << c.name;
  }
  // Replaces the key under the same alias, after which the saved text can no longer open; it
  // therefore comes after the table of cases.
  Get<Platform::AndroidBridge>().Keys().CreateAesGcmKey(RememberedGamePassword::KeyAlias);
  EXPECT_TRUE(RememberedGamePassword::Unprotect(saved, kHost, kAccount).Empty()) << "key replaced";
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(RememberedGamePasswordTest, UnderAndroidTheNextRuntimeOnTheSameFolderRefillsThePassword) {
  StartAndroid();
  // Store takes the account before the host, while Protect, Unprotect and Recall take the host
  // first. Both constants have the same type, so a swap would still compile.
  RememberedGamePassword::Store(Prefs(), kAccount, kHost, Secret(kPassword));
  runtime_.reset();

  EXPECT_EQ(std::filesystem::status(KeyFile()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The search stops before the first non-ASCII letter, because JSON may write that letter as an
  // escape and a search for the full password could then miss it.
  for (const auto& file : {KeyFile(), Options().dataFolder / "preferences.json"}) {
    EXPECT_EQ(ReadFile(file).find("Parol"), std::string::npos) << file;
  }

  StartAndroid();
  EXPECT_EQ(Prefs().GetString(RememberedGamePassword::LoginKey), "Ana");
  // Recall trims blanks around the typed login before comparing, unlike Unprotect, which refuses "
  // Ana" above.
  const auto refilled = RememberedGamePassword::Recall(Prefs(), kHost, "  Ana ");
  ASSERT_TRUE(refilled.has_value());
  EXPECT_EQ(refilled->View(), kPassword);
  EXPECT_FALSE(RememberedGamePassword::Recall(Prefs(), kHost, "ana").has_value()) << "the login matches exactly";
  // Recall has two ways to fail: no value when the login is not the stored one, and an empty
  // secret when the login matches but the password does not open.
  const auto otherHost = RememberedGamePassword::Recall(Prefs(), "other.kelvox.ro", "Ana");
  ASSERT_TRUE(otherHost.has_value());
  EXPECT_TRUE(otherHost->Empty());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(RememberedGamePasswordTest, OnTheDesktopOnlyTheLoginIsRemembered) {
  Start();
  // Plants a password entry beforehand, so its absence after the restart shows that Store removes
  // an old entry when it cannot protect the new password.
  Prefs().SetString(RememberedGamePassword::PasswordKey, "left by an older save");
  EXPECT_EQ(RememberedGamePassword::Protect(Secret(kPassword), kHost, kAccount), std::nullopt);
  RememberedGamePassword::Store(Prefs(), kAccount, kHost, Secret(kPassword));
  const std::vector<Platform::LogLine> expected(
      2, Platform::LogLine{Platform::LogLevel::Warning, "Could not save the remembered game password."});
  EXPECT_EQ(log_.Lines(), expected);
  runtime_.reset();

  Start();
  EXPECT_EQ(Prefs().GetString(RememberedGamePassword::LoginKey), "Ana");
  EXPECT_FALSE(Prefs().HasKey(RememberedGamePassword::PasswordKey));
  const auto refilled = RememberedGamePassword::Recall(Prefs(), kHost, "Ana");
  ASSERT_TRUE(refilled.has_value());
  EXPECT_TRUE(refilled->Empty());
  EXPECT_TRUE(RememberedGamePassword::Unprotect(Base64Encode(std::vector<uint8_t>(40, 7)), kHost, kAccount).Empty());
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
  for (const auto& line : log_.Lines()) EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
  // The log outlives the runtime, so these are still the two warnings from before the restart.
  EXPECT_EQ(log_.Lines().size(), 2u) << "reading on the desktop says nothing";
}

}  // namespace
}  // namespace Kelvox::Network
