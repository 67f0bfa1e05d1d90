#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include "cipher/KelvoxCipher.h"
#include "cipher/CipherHandle.h"

namespace Kelvox::Cipher::Testing {
namespace {

using BignumPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

// The 2048-bit MODP prime (RFC 3526 group 14) minus `below`, as a 256-byte big-endian value.
PublicValue PrimeMinus(BN_ULONG below) {
  BignumPtr prime(BN_get_rfc3526_prime_2048(nullptr), BN_free);
  EXPECT_NE(prime, nullptr);
  EXPECT_EQ(BN_sub_word(prime.get(), below), 1);
  PublicValue value{};
  EXPECT_EQ(BN_bn2binpad(prime.get(), value.data(), static_cast<int>(value.size())), static_cast<int>(value.size()));
  return value;
}

PublicValue Small(uint8_t number) {
  PublicValue value{};
  value.back() = number;
  return value;
}

PublicValue AllOnes() {
  PublicValue value{};
  value.fill(0xFF);
  return value;
}

struct BadPeerValue {
  const char* name = "";
  PublicValue value{};
};

std::vector<BadPeerValue> BadPeerValues() {
  return {{"zero", Small(0)},
          {"one", Small(1)},
          {"p - 1", PrimeMinus(1)},
          {"p", PrimeMinus(0)},
          {"all 0xFF", AllOnes()},
          // p = 2q + 1 with p = 7 mod 8, so -2 is a non-residue: in range, outside the order-q subgroup.
          {"p - 2", PrimeMinus(2)}};
}

TEST(KelvoxCipherPeerValue, RejectsValuesOutsideTheSubgroupInBothRoles) {
  for (const BadPeerValue& bad : BadPeerValues()) {
    for (const bool server : {false, true}) {
      SCOPED_TRACE(testing::Message() << bad.name << (server ? " to the server" : " to the client"));
      const CipherHandle handle = server ? CipherHandle::Server() : CipherHandle::Client();
      const CipherHandle peer = server ? CipherHandle::Client() : CipherHandle::Server();
      const PublicValue ownValue = handle.Prepare();
      EXPECT_EQ(handle.Activate(bad.value), 0);
      EXPECT_TRUE(handle.Transform(Text("refused"), true).empty());

      // The same handle still takes a genuine value afterwards, so the refusal was about the value.
      ASSERT_EQ(handle.Activate(peer.Prepare()), 1);
      ASSERT_EQ(peer.Activate(ownValue), 1);
      const std::vector<uint8_t> message = Text("after a refusal");
      EXPECT_EQ(peer.Transform(handle.Transform(message, true), false), message);
    }
  }
}

TEST(KelvoxCipherPeerValue, AcceptsOnlyTheAgreedSize) {
  struct Sizes {
    uint16_t agreed = 0;
    uint16_t size = 0;
  };
  constexpr std::array kWrong{Sizes{0, 0},     Sizes{255, 256}, Sizes{256, 255}, Sizes{257, 256},
                              Sizes{256, 257}, Sizes{128, 128}, Sizes{512, 512}, Sizes{65535, 65535}};
  const CipherHandle client = CipherHandle::Client();
  const CipherHandle server = CipherHandle::Server();
  client.Prepare();
  // Room for the largest size tried, so a library that read `size` bytes would still stay in bounds.
  std::vector<uint8_t> peer(65535, 0);
  const PublicValue serverValue = server.Prepare();
  std::copy(serverValue.begin(), serverValue.end(), peer.begin());
  for (const Sizes& wrong : kWrong) {
    SCOPED_TRACE(testing::Message() << "agreed " << wrong.agreed << ", size " << wrong.size);
    EXPECT_EQ(kv_cipher_activate(client.Get(), wrong.agreed, peer.data(), wrong.size), 0);
  }
  EXPECT_EQ(kv_cipher_activate(client.Get(), KV_CIPHER_KEY_BYTES, nullptr, KV_CIPHER_KEY_BYTES), 0);
  EXPECT_EQ(kv_cipher_activate(client.Get(), KV_CIPHER_KEY_BYTES, peer.data(), KV_CIPHER_KEY_BYTES), 1);
}

}  // namespace
}  // namespace Kelvox::Cipher::Testing
