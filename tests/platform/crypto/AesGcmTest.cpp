/*
 * Checks sealing and opening with AES-GCM, first against a published message and then by round
 * trips under fresh nonces. Sealed bytes are split into nonce, ciphertext and tag, opened with the
 * key and associated data, and joined back in the same order. A message that does not authenticate
 * must raise a Crypto error, while a key of unusable length raises an Argument error.
 */
#include "platform/crypto/AesGcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/crypto/CryptoBytes.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {
namespace {

using TestBytes::FromHex;
using TestBytes::FromText;

// The AES-256 case with associated data of the GCM submission (test case 16).
const std::vector<uint8_t> kKey = FromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
const std::vector<uint8_t> kAad = FromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
const std::vector<uint8_t> kPlain = FromHex(
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
// The layout is a 12-byte nonce, 60 bytes of ciphertext as long as the plaintext, and a 16-byte
// tag: 88 bytes in all.
const std::vector<uint8_t> kSealed = FromHex(
    "cafebabefacedbaddecaf888"
    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
    "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662"
    "76fc6ece0f4e1768cddf8853bb2d551b");

// Copies the secret into a plain vector so that the test macros can compare and print it.
std::vector<uint8_t> Bytes(const SecretBytes& secret) { return {secret.Data().begin(), secret.Data().end()}; }

void ExpectCryptoError(const std::vector<uint8_t>& key, const GcmSealed& sealed, const std::vector<uint8_t>& aad) {
  try {
    AesGcmOpen(key, sealed, aad);
    ADD_FAILURE() << "opened";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Crypto);
    EXPECT_EQ(error.TypeName(), "Crypto");
  }
}

TEST(AesGcmTest, OpensThePublishedVector) {
  const GcmSealed sealed = GcmSealed::Split(kSealed);
  EXPECT_EQ(sealed.ciphertext.size(), kPlain.size());
  EXPECT_EQ(Bytes(AesGcmOpen(kKey, sealed, kAad)), kPlain);
  EXPECT_EQ(sealed.Join(), kSealed);
}

TEST(AesGcmTest, RefusesAnythingTampered) {
  // Each case below alters one thing in a fresh copy, so no refusal can be owed to an earlier
  // change.
  const GcmSealed sealed = GcmSealed::Split(kSealed);
  GcmSealed badTag = sealed;
  badTag.tag[15] ^= 0x01;
  ExpectCryptoError(kKey, badTag, kAad);
  GcmSealed badCipher = sealed;
  badCipher.ciphertext[0] ^= 0x01;
  ExpectCryptoError(kKey, badCipher, kAad);
  GcmSealed badNonce = sealed;
  badNonce.nonce[0] ^= 0x01;
  ExpectCryptoError(kKey, badNonce, kAad);
  GcmSealed shorter = sealed;
  // The tag also covers the lengths, so 59 of the 60 bytes must not open as a shorter message.
  shorter.ciphertext.pop_back();
  ExpectCryptoError(kKey, shorter, kAad);
  std::vector<uint8_t> otherAad = kAad;
  otherAad.back() ^= 0x01;
  ExpectCryptoError(kKey, sealed, otherAad);
  // The message was sealed with 20 bytes of associated data, and leaving them out must fail just
  // as changing them does.
  ExpectCryptoError(kKey, sealed, {});
  std::vector<uint8_t> otherKey = kKey;
  otherKey[0] ^= 0x01;
  ExpectCryptoError(otherKey, sealed, kAad);
}

TEST(AesGcmTest, RoundTripsWithAFreshNonceEachTime) {
  const std::vector<uint8_t> key(32, 0x42);
  const std::vector<uint8_t> aad = FromText("play.kelvox.example\naccount");
  // The empty text gives a sealed message of nonce and tag alone. The second text has a letter
  // that takes two bytes in UTF-8, so sizes count bytes: 28 + 14 = 42.
  for (const std::string& password : {std::string(), std::string("s3cret-parolă"), std::string(1000, 'p')}) {
    const GcmSealed first = AesGcmSeal(key, FromText(password), aad);
    const GcmSealed second = AesGcmSeal(key, FromText(password), aad);
    // Using a nonce twice under one key breaks GCM, so even identical input must be sealed under a
    // new one.
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_EQ(first.Join().size(), 28 + password.size());
    EXPECT_EQ(AesGcmOpen(key, GcmSealed::Split(first.Join()), aad).View(), password);
    EXPECT_EQ(AesGcmOpen(key, second, aad).View(), password);
    // Two empty vectors are equal, so the comparison means something only when there is text.
    if (!password.empty()) {
      EXPECT_NE(first.ciphertext, FromText(password));
    }
  }
}

TEST(AesGcmTest, TakesEveryAesKeySizeAndRefusesOthers) {
  const std::vector<uint8_t> plain = FromText("remembered");
  for (const size_t size : {16u, 24u, 32u}) {
    const std::vector<uint8_t> key(size, 0x07);
    EXPECT_EQ(AesGcmOpen(key, AesGcmSeal(key, plain, {}), {}).View(), "remembered") << size;
  }
  const std::vector<uint8_t> tooShort(20, 0x07);
  EXPECT_THROW(AesGcmSeal(tooShort, plain, {}), Error);
  try {
    AesGcmOpen(tooShort, GcmSealed::Split(kSealed), {});
    ADD_FAILURE() << "opened";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Argument);
  }
  // A sealed message under one key size never opens under another.
  const std::vector<uint8_t> key16(16, 0x07);
  // Both keys repeat the same byte and differ only in length.
  const std::vector<uint8_t> key32(32, 0x07);
  ExpectCryptoError(key32, AesGcmSeal(key16, plain, {}), {});
}

TEST(AesGcmTest, SplitRefusesBytesShorterThanNonceAndTag) {
  // 28 bytes is the shortest possible message, 12 for the nonce and 16 for the tag with no
  // ciphertext between them.
  EXPECT_NO_THROW(GcmSealed::Split(std::vector<uint8_t>(28)));
  try {
    GcmSealed::Split(std::vector<uint8_t>(27));
    ADD_FAILURE() << "split";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Crypto);
  }
}

}  // namespace
}  // namespace Kelvox::Platform
