#include "cipher/EphemeralKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/dh.h>
#include <openssl/params.h>
#include <utility>

namespace Kelvox::Cipher {

namespace {

constexpr char kAlgorithm[] = "DH";

// For the safe prime p = 2q + 1 of the MODP groups the subgroup of order q is the quadratic residues, so a
// value in [2, p - 2] lies in it exactly when its Legendre symbol is 1: Euler's criterion gives y^q = (y | p).
// The symbol costs a few gcd-like steps where y^q costs a full-size exponentiation, and public values need no
// constant time. The prime is read from our own key, so the check follows the group the key was made in.
bool InPrimeOrderSubgroup(const EVP_PKEY& key, std::span<const uint8_t, EphemeralKey::kValueBytes> peer) {
  BIGNUM* rawPrime = nullptr;
  if (EVP_PKEY_get_bn_param(&key, OSSL_PKEY_PARAM_FFC_P, &rawPrime) <= 0) return false;
  const BignumPtr prime(rawPrime);
  const BignumPtr value(BN_bin2bn(peer.data(), static_cast<int>(peer.size()), nullptr));
  const BignumPtr highest(BN_dup(prime.get()));
  const BnContextPtr context(BN_CTX_new());
  if (!value || !highest || !context || BN_sub_word(highest.get(), 2) != 1) return false;
  if (BN_cmp(value.get(), BN_value_one()) <= 0 || BN_cmp(value.get(), highest.get()) > 0) return false;
  return BN_kronecker(value.get(), prime.get(), context.get()) == 1;
}

}  // namespace

bool EphemeralKey::Generate() {
  PkeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, kAlgorithm, nullptr));
  if (!context || EVP_PKEY_keygen_init(context.get()) <= 0) return false;
  // OSSL_PARAM takes a mutable buffer, though it only reads the name.
  char group[] = "modp_2048";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
                               OSSL_PARAM_construct_end()};
  if (EVP_PKEY_CTX_set_params(context.get(), params) <= 0) return false;
  EVP_PKEY* generated = nullptr;
  if (EVP_PKEY_generate(context.get(), &generated) <= 0) return false;
  PkeyPtr key(generated);

  BIGNUM* rawPublic = nullptr;
  if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, &rawPublic) <= 0) return false;
  const BignumPtr publicNumber(rawPublic);
  if (BN_bn2binpad(publicNumber.get(), public_.data(), static_cast<int>(public_.size())) !=
      static_cast<int>(public_.size()))
    return false;
  key_ = std::move(key);
  return true;
}

PkeyPtr EphemeralKey::PeerKey(std::span<const uint8_t, kValueBytes> peer) const {
  // The peer key takes only the group from ours: our private value must not travel with it.
  PkeyPtr peerKey(EVP_PKEY_new());
  if (!peerKey || EVP_PKEY_copy_parameters(peerKey.get(), key_.get()) <= 0) return nullptr;
  if (EVP_PKEY_set1_encoded_public_key(peerKey.get(), peer.data(), peer.size()) <= 0) return nullptr;
  return peerKey;
}

bool EphemeralKey::Agree(std::span<const uint8_t, kValueBytes> peer, std::span<uint8_t, kValueBytes> secret) const {
  OPENSSL_cleanse(secret.data(), secret.size());
  if (!key_ || !InPrimeOrderSubgroup(*key_, peer)) return false;
  const PkeyPtr peerKey = PeerKey(peer);
  if (!peerKey) return false;
  PkeyContextPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
  if (!context || EVP_PKEY_derive_init(context.get()) <= 0) return false;
  // Padding keeps the secret at 256 bytes whatever its leading zeros, so both sides feed HKDF the same input.
  if (EVP_PKEY_CTX_set_dh_pad(context.get(), 1) <= 0) return false;
  // The value was checked above (range and subgroup); OpenSSL's own full check would repeat the subgroup test
  // as a second exponentiation.
  if (EVP_PKEY_derive_set_peer_ex(context.get(), peerKey.get(), 0) <= 0) return false;
  size_t length = secret.size();
  if (EVP_PKEY_derive(context.get(), secret.data(), &length) <= 0 || length != secret.size()) {
    OPENSSL_cleanse(secret.data(), secret.size());
    return false;
  }
  return true;
}

}  // namespace Kelvox::Cipher
