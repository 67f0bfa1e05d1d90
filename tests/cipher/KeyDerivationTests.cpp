// Plays the other side of the exchange with OpenSSL directly, so the documented derivation (padded secret,
// HKDF-SHA256 with an empty salt, info = label || client value || server value, key and IV per direction)
// is pinned down, not merely consistent between two handles of the same library.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/dh.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "cipher/KelvoxCipher.h"
#include "cipher/CipherHandle.h"

namespace Kelvox::Cipher::Testing {
namespace {

// Goes into the HKDF info as its 27 characters without a terminating null, so the info is 27 + 256
// + 256 = 539 bytes. A change of a single character changes both keys and both IVs.
constexpr std::string_view kInfoLabel = "KelvoxCipher v1 AES-256-CTR";
constexpr size_t kKeyBytes = 32;
constexpr size_t kIvBytes = 16;
// 48 bytes per direction, 96 in total: client to server has its key at 0 to 31 and its IV at 32 to
// 47, server to client its key at 48 to 79 and its IV at 80 to 95.
constexpr size_t kDirectionBytes = kKeyBytes + kIvBytes;

// Takes the OpenSSL free function as a template argument, so the deleter has no state and the
// smart pointers below can be built from a raw pointer alone.
template <auto Free>
struct Freer {
  template <typename T>
  void operator()(T* object) const { Free(object); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX_free>>;

// EXPECT does not stop the function, so a failed generation still reaches the return with a null
// key. The caller has to check for that.
Pkey GenerateKey() {
  const PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
  // The parameter constructor takes a non-const char pointer, hence an array and not a literal;
  // the size 0 makes OpenSSL measure the string itself.
  char group[] = "modp_2048";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
                               OSSL_PARAM_construct_end()};
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen_init(context.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_params(context.get(), params), 1);
  EXPECT_EQ(EVP_PKEY_generate(context.get(), &key), 1);
  return Pkey(key);
}

// Pads on the left with zeros to the full width. A number whose top byte is zero would otherwise
// come out one byte short, and both the HKDF info and the value sent to the library would be
// wrong.
PublicValue PublicOf(EVP_PKEY* key) {
  // Starts as null so that OpenSSL allocates the number, which then belongs to this function and
  // is freed below.
  BIGNUM* number = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PUB_KEY, &number), 1);
  PublicValue value{};
  EXPECT_EQ(BN_bn2binpad(number, value.data(), static_cast<int>(value.size())), static_cast<int>(value.size()));
  BN_free(number);
  return value;
}

// Plain Diffie-Hellman from our side. The peer key first gets the group copied from our own key,
// because an encoded public value can't be set on a key that has no group yet.
std::array<uint8_t, 256> Secret(EVP_PKEY* own, const PublicValue& peerValue) {
  const Pkey peer(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_copy_parameters(peer.get(), own), 1);
  EXPECT_EQ(EVP_PKEY_set1_encoded_public_key(peer.get(), peerValue.data(), peerValue.size()), 1);
  const PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
  EXPECT_EQ(EVP_PKEY_derive_init(context.get()), 1);
  // Without padding OpenSSL strips leading zero bytes, so about one secret in 256 would be shorter
  // than 256 bytes and give different HKDF output.
  EXPECT_EQ(EVP_PKEY_CTX_set_dh_pad(context.get(), 1), 1);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(context.get(), peer.get()), 1);
  std::array<uint8_t, 256> secret{};
  // Capacity on the way in, bytes written on the way out.
  size_t length = secret.size();
  EXPECT_EQ(EVP_PKEY_derive(context.get(), secret.data(), &length), 1);
  EXPECT_EQ(length, secret.size());
  return secret;
}

// The secret is taken by value because the parameter constructor wants a writable pointer. No salt
// is passed, which HKDF treats like an empty one. The client value goes first whichever side is
// computing, so both ends build the same info.
std::array<uint8_t, 2 * kDirectionBytes> Hkdf(std::array<uint8_t, 256> secret, const PublicValue& clientValue,
                                               const PublicValue& serverValue) {
  std::vector<uint8_t> info(kInfoLabel.begin(), kInfoLabel.end());
  info.insert(info.end(), clientValue.begin(), clientValue.end());
  info.insert(info.end(), serverValue.begin(), serverValue.end());
  std::unique_ptr<EVP_KDF, Freer<EVP_KDF_free>> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  std::unique_ptr<EVP_KDF_CTX, Freer<EVP_KDF_CTX_free>> context(EVP_KDF_CTX_new(kdf.get()));
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret.data(), secret.size()),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
                               OSSL_PARAM_construct_end()};
  std::array<uint8_t, 2 * kDirectionBytes> material{};
  EXPECT_EQ(EVP_KDF_derive(context.get(), material.data(), material.size(), params), 1);
  return material;
}

// Encrypts and decrypts alike, since CTR mode XORs the data with a keystream. It works in place on
// its own copy, and with no padding the output is as long as the input, so no final call is
// needed.
std::vector<uint8_t> AesCtr(const uint8_t* keyAndIv, std::vector<uint8_t> data) {
  std::unique_ptr<EVP_CIPHER_CTX, Freer<EVP_CIPHER_CTX_free>> context(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_EncryptInit_ex2(context.get(), EVP_aes_256_ctr(), keyAndIv, keyAndIv + kKeyBytes, nullptr), 1);
  int written = 0;
  EXPECT_EQ(EVP_EncryptUpdate(context.get(), data.data(), &written, data.data(), static_cast<int>(data.size())), 1);
  EXPECT_EQ(written, static_cast<int>(data.size()));
  return data;
}

TEST(KelvoxCipherDerivation, MatchesAnIndependentComputationInBothRoles) {
  // 53 characters reach into a fourth 16-byte block, so the way the counter advances is compared
  // too.
  const std::vector<uint8_t> message = Text("bytes long enough to run past the first counter block");
  for (const bool libraryIsServer : {false, true}) {
    SCOPED_TRACE(libraryIsServer ? "library as server" : "library as client");
    const CipherHandle handle = libraryIsServer ? CipherHandle::Server() : CipherHandle::Client();
    const PublicValue libraryValue = handle.Prepare();
    const Pkey ours = GenerateKey();
    ASSERT_NE(ours, nullptr);
    const PublicValue ourValue = PublicOf(ours.get());
    // Our value is handed over only after the library's own has been prepared, as both go into the
    // secret and the info.
    ASSERT_EQ(handle.Activate(ourValue), 1);

    const PublicValue& clientValue = libraryIsServer ? ourValue : libraryValue;
    const PublicValue& serverValue = libraryIsServer ? libraryValue : ourValue;
    const auto material = Hkdf(Secret(ours.get(), libraryValue), clientValue, serverValue);
    const uint8_t* clientToServer = material.data();
    const uint8_t* serverToClient = material.data() + kDirectionBytes;
    const uint8_t* libraryOut = libraryIsServer ? serverToClient : clientToServer;
    const uint8_t* libraryIn = libraryIsServer ? clientToServer : serverToClient;

    // The outgoing side is compared byte for byte and the incoming side by letting the library
    // decrypt our ciphertext. Swapped directions would fail here, though two library handles with
    // the same swap would still understand each other.
    EXPECT_EQ(handle.Transform(message, true), AesCtr(libraryOut, message));
    EXPECT_EQ(handle.Transform(AesCtr(libraryIn, message), false), message);
  }
}

}  // namespace
}  // namespace Kelvox::Cipher::Testing
