/*
 * Checks SHA-256 against published digests, both in one call and fed in parts, along with the
 * hexadecimal writer used to compare them. A hash object gathers input through Update until Finish
 * returns the digest and resets it, so one object can serve several messages in turn.
 */
#include "platform/crypto/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/crypto/CryptoBytes.h"

namespace Kelvox::Platform {
namespace {

using TestBytes::FromText;

// FIPS 180-2 appendix B and the empty message.
TEST(Sha256Test, HashesPublishedVectors) {
  const std::vector<std::pair<std::string, std::string>> vectors{
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& [message, digest] : vectors) EXPECT_EQ(HexLower(Sha256::Of(FromText(message))), digest) << message;
}

TEST(Sha256Test, HashesAMillionAsFedInParts) {
  constexpr char kMillionAs[] = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  const std::vector<uint8_t> all(1'000'000, 'a');
  EXPECT_EQ(HexLower(Sha256::Of(all)), kMillionAs);
  Sha256 hash;
  // 999 is not a multiple of the 64-byte block: the first chunk fills 15 blocks and leaves 39
  // bytes to carry over. After 1001 chunks a single byte remains for the last round.
  const std::string chunk(999, 'a');
  for (size_t left = all.size(); left > 0;) {
    const size_t length = std::min(left, chunk.size());
    hash.Update(std::string_view(chunk).substr(0, length));
    left -= length;
  }
  EXPECT_EQ(HexLower(hash.Finish()), kMillionAs);
}

TEST(Sha256Test, StartsOverAfterFinish) {
  Sha256 hash;
  hash.Update("ab");
  // An empty span may have a null pointer, and it must not disturb the "ab" already taken in.
  hash.Update(std::span<const uint8_t>());
  hash.Update("c");
  const Sha256::Digest first = hash.Finish();
  hash.Update("abc");
  EXPECT_EQ(hash.Finish(), first);
  // Nothing was added since the last Finish, so this is the digest of the empty message.
  EXPECT_EQ(HexLower(hash.Finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256Test, WritesLowerCaseHex) {
  // Small values show that each byte gives two digits: 0x0f becomes "0f", not "f".
  const std::vector<uint8_t> bytes{0x00, 0x0f, 0xa0, 0xff, 0x5c};
  EXPECT_EQ(HexLower(bytes), "000fa0ff5c");
  EXPECT_EQ(HexLower({}), "");
}

}  // namespace
}  // namespace Kelvox::Platform
