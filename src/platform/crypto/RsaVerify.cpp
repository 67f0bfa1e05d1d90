/*
 * RsaPublicKey::From turns the modulus and exponent into an OpenSSL key, and VerifyPkcs1Sha256
 * hashes the data and checks the signature with it. The free function does both for a single
 * check. OpenSSL failures are reported as an empty optional or false, and the error scopes drop
 * the queue entries they leave.
 */
#include "platform/crypto/RsaVerify.h"

#include <climits>
#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include "platform/crypto/OpenSslHandles.h"

namespace Kelvox::Platform {

namespace {

BignumPtr BignumOf(std::span<const uint8_t> bigEndian) {
  if (bigEndian.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  return BignumPtr(BN_bin2bn(bigEndian.data(), static_cast<int>(bigEndian.size()), nullptr));
}

PkeyPtr PublicKey(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent) {
  const BignumPtr n = BignumOf(modulus);
  const BignumPtr e = BignumOf(exponent);
  // Empty input becomes a zero number, so this test rejects it along with real zeros.
  if (!n || !e || BN_is_zero(n.get()) || BN_is_zero(e.get())) return nullptr;
  const ParamBuildPtr build(OSSL_PARAM_BLD_new());
  if (!build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
    return nullptr;
  }
  // The builder refers to the pushed numbers until this call, so n and e must stay alive up to
  // here.
  const ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  const PkeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1) return nullptr;
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
  return PkeyPtr(key);
}

}  // namespace

bool VerifyRsaPkcs1Sha256(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent,
                          std::span<const uint8_t> data, std::span<const uint8_t> signature) {
  const std::optional<RsaPublicKey> key = RsaPublicKey::From(modulus, exponent);
  return key && key->VerifyPkcs1Sha256(data, signature);
}

void RsaPublicKey::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

std::optional<RsaPublicKey> RsaPublicKey::From(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent) {
  const OpenSslErrorScope errors;
  PkeyPtr key = PublicKey(modulus, exponent);
  if (!key) return std::nullopt;
  // Copies of an RsaPublicKey share this one key, and the last to go frees it.
  return RsaPublicKey(std::shared_ptr<evp_pkey_st>(key.release(), Free{}));
}

bool RsaPublicKey::VerifyPkcs1Sha256(std::span<const uint8_t> data, std::span<const uint8_t> signature) const {
  const OpenSslErrorScope errors;
  // A moved-from object holds no key.
  if (!key_ || signature.empty()) return false;
  const DigestContextPtr context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyContext = nullptr;
  if (!context || EVP_DigestVerifyInit_ex(context.get(), &keyContext, "SHA256", nullptr, nullptr, key_.get(),
                                          nullptr) != 1) {
    return false;
  }
  // keyContext belongs to the digest context and must not be freed separately.
  if (EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1) return false;
  // OpenSSL returns 0 for a mismatch and may return a negative value for other errors, so only 1
  // counts as verified.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

}  // namespace Kelvox::Platform
