/*
 * Checks AES-256 decryption in CBC mode against a published four-block vector. The tests feed the
 * 64 cipher bytes whole, in pieces, in place and from the middle, and each result must match the
 * same stretch of plaintext. The decryptor carries the last cipher block from one Transform to the
 * next, and Restart replaces both key and chain, so the order of calls matters.
 */
#include "platform/crypto/AesCbcDecryptor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/crypto/CryptoBytes.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {
namespace {

using TestBytes::FromHex;

// NIST SP 800-38A, F.2.5 and F.2.6 (CBC-AES256).
const std::vector<uint8_t> kKey = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<uint8_t> kIv = FromHex("000102030405060708090a0b0c0d0e0f");
const std::vector<uint8_t> kPlain = FromHex(
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710");
const std::vector<uint8_t> kCipher = FromHex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd6"
    "9cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461"
    "b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(AesCbcDecryptorTest, DecryptsThePublishedVector) {
  AesCbcDecryptor decryptor(kKey, kIv);
  // The output is five bytes longer than needed and filled with 0xEE, which shows that nothing is
  // written past the 64 decrypted bytes.
  std::vector<uint8_t> out(kCipher.size() + 5, 0xEE);
  EXPECT_EQ(decryptor.Transform(kCipher, out), kCipher.size());
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 64), kPlain);
  EXPECT_EQ(out.back(), 0xEE);
}

TEST(AesCbcDecryptorTest, ContinuesTheChainAcrossCalls) {
  AesCbcDecryptor decryptor(kKey, kIv);
  std::vector<uint8_t> out(kCipher.size());
  const std::span<const uint8_t> cipher(kCipher);
  const std::span<uint8_t> target(out);
  EXPECT_EQ(decryptor.Transform(cipher.subspan(0, 16), target.subspan(0, 16)), 16u);
  // An empty call returns 0 and must leave the chain alone: the next call still needs cipher block
  // 0 to decrypt block 1.
  EXPECT_EQ(decryptor.Transform(cipher.subspan(16, 0), target.subspan(16, 0)), 0u);
  EXPECT_EQ(decryptor.Transform(cipher.subspan(16, 48), target.subspan(16, 48)), 48u);
  EXPECT_EQ(out, kPlain);
}

// Any block decrypts on its own with the cipher block before it as the IV, which is what random access relies on.
TEST(AesCbcDecryptorTest, DecryptsInPlaceFromAMiddleBlock) {
  // Bytes 16 to 31 are cipher block 1, which serves as IV for blocks 2 and 3 in the buffer.
  const std::vector<uint8_t> iv(kCipher.begin() + 16, kCipher.begin() + 32);
  std::vector<uint8_t> buffer(kCipher.begin() + 32, kCipher.end());
  AesCbcDecryptor decryptor(kKey, iv);
  // Input and output are the same memory, so each cipher block must be kept before it is
  // overwritten, as the next block is combined with it.
  decryptor.Transform(buffer, buffer);
  EXPECT_EQ(buffer, std::vector<uint8_t>(kPlain.begin() + 32, kPlain.end()));
}

// A restarted decryptor forgets the chain it was in: the middle block decrypts as with a fresh decryptor, and
// a second restart with the first IV gives the first blocks again.
TEST(AesCbcDecryptorTest, RestartBeginsANewChain) {
  AesCbcDecryptor decryptor(kKey, kIv);
  std::vector<uint8_t> out(kCipher.size());
  // Leaves cipher block 0 in the chain. If Restart kept it, the first 16 bytes of the tail would
  // come out wrong.
  decryptor.Transform(std::span(kCipher).first(16), out);
  decryptor.Restart(kKey, std::span(kCipher).subspan(16, 16));
  std::vector<uint8_t> tail(32);
  EXPECT_EQ(decryptor.Transform(std::span(kCipher).subspan(32), tail), 32u);
  EXPECT_EQ(tail, std::vector<uint8_t>(kPlain.begin() + 32, kPlain.end()));
  decryptor.Restart(kKey, kIv);
  decryptor.Transform(kCipher, out);
  EXPECT_EQ(out, kPlain);
}

TEST(AesCbcDecryptorTest, RejectsBadSizes) {
  // Fails if the action returns normally or throws an Error of another kind. Exceptions of other
  // types are not caught here and fail the test through the framework.
  const auto expectArgument = [](auto&& action) {
    try {
      action();
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Argument);
    }
  };
  // Sixteen bytes would be a valid AES-128 key, but this class takes only 32-byte keys.
  expectArgument([] { AesCbcDecryptor(std::span(kKey).first(16), kIv); });
  expectArgument([] { AesCbcDecryptor(kKey, std::span(kIv).first(15)); });
  AesCbcDecryptor decryptor(kKey, kIv);
  std::vector<uint8_t> out(64);
  expectArgument([&] { decryptor.Transform(std::span(kCipher).first(15), out); });
  // The input is valid at 64 bytes, but the 48-byte output cannot hold it.
  expectArgument([&] { decryptor.Transform(kCipher, std::span(out).first(48)); });
  expectArgument([&] { decryptor.Restart(std::span(kKey).first(31), kIv); });
  expectArgument([&] { decryptor.Restart(kKey, std::span(kIv).first(15)); });
}

}  // namespace
}  // namespace Kelvox::Platform
