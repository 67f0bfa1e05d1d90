/*
 * Wraps an OpenSSL RSA key that is generated or read from PEM, signs data with it and exports it
 * as PEM or as the client's trust JSON. Generate and FromPem both end in the private constructor,
 * and Load goes through FromPem, so a new object holds a key. Both routes to the trust JSON meet
 * in TrustJsonOf, which takes only the modulus and exponent, so a private key file yields just its
 * public half. OpenSSL failures go through Check.
 */
#include "patchserver/SigningKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "patchserver/OpenSsl.h"
#include "platform/text/Base64.h"

namespace Kelvox::PatchServer {

namespace {

using OpenSsl::BioPtr;
using OpenSsl::Check;
using OpenSsl::KeyPtr;
using OpenSsl::Pem;
using BignumPtr = std::unique_ptr<BIGNUM, OpenSsl::Free<BN_clear_free>>;
using DigestPtr = std::unique_ptr<EVP_MD_CTX, OpenSsl::Free<EVP_MD_CTX_free>>;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + file.string() + ".");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The BIO reads the caller's text in place without copying it, so the text must outlive the BIO.
BioPtr MemoryOf(std::string_view text) {
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  Check(bio != nullptr, "read PEM text");
  return bio;
}

// Gives the number as big-endian bytes without leading zeros: an exponent of 65537 becomes 01 00
// 01, "AQAB" in Base64. OpenSSL allocates the BIGNUM because raw starts as null, and BignumPtr
// then owns it.
std::vector<uint8_t> Parameter(EVP_PKEY* key, const char* name) {
  BIGNUM* raw = nullptr;
  Check(EVP_PKEY_get_bn_param(key, name, &raw) == 1, "read an RSA parameter");
  BignumPtr number(raw);
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(number.get())));
  BN_bn2bin(number.get(), bytes.data());
  return bytes;
}

std::string TrustJsonOf(EVP_PKEY* key) {
  Check(EVP_PKEY_is_a(key, "RSA") == 1, "find an RSA key");
  // ordered_json keeps the modulus before the exponent; the plain json type would sort the names.
  return nlohmann::ordered_json{{"modulus", Platform::Text::Base64Encode(Parameter(key, OSSL_PKEY_PARAM_RSA_N))},
                                {"exponent", Platform::Text::Base64Encode(Parameter(key, OSSL_PKEY_PARAM_RSA_E))}}
      .dump();
}

}  // namespace

// Defined here so that the header needs no OpenSSL types.
struct SigningKey::Key {
  KeyPtr key;
};

SigningKey::SigningKey(std::unique_ptr<Key> key) : key_(std::move(key)) {}
// The destructor and moves are defaulted here, where Key is complete, as unique_ptr must be able
// to delete it. A moved-from SigningKey holds null and must not be used until it is assigned
// again.
SigningKey::~SigningKey() = default;
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;

SigningKey SigningKey::Generate(int bits) {
  auto key = std::make_unique<Key>();
  key->key = OpenSsl::GenerateKey("RSA", static_cast<size_t>(bits));
  return SigningKey(std::move(key));
}

SigningKey SigningKey::FromPem(std::string_view pem) {
  auto key = std::make_unique<Key>();
  // The temporary BIO lives until the end of this statement, so it is still there while the PEM is
  // read.
  key->key.reset(PEM_read_bio_PrivateKey(MemoryOf(pem).get(), nullptr, nullptr, nullptr));
  Check(key->key != nullptr && EVP_PKEY_is_a(key->key.get(), "RSA") == 1, "read an RSA private key");
  return SigningKey(std::move(key));
}

SigningKey SigningKey::Load(const std::filesystem::path& file) {
  std::string text = ReadText(file);
  SigningKey key = FromPem(text);
  OPENSSL_cleanse(text.data(), text.size());
  return key;
}

std::vector<uint8_t> SigningKey::Sign(std::span<const uint8_t> data) const {
  DigestPtr context(EVP_MD_CTX_new());
  // Points into the digest context, which owns it, so it is not freed here.
  EVP_PKEY_CTX* settings = nullptr;
  Check(context && EVP_DigestSignInit(context.get(), &settings, EVP_sha256(), nullptr, key_->key.get()) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(settings, RSA_PKCS1_PADDING) == 1,
        "start a signature");
  size_t length = 0;
  // The call without a buffer only asks for the largest possible size, 256 bytes for a 2048-bit
  // key; the second call signs and sets length to the bytes written, to which the vector is then
  // cut.
  Check(EVP_DigestSign(context.get(), nullptr, &length, data.data(), data.size()) == 1, "size a signature");
  std::vector<uint8_t> signature(length);
  Check(EVP_DigestSign(context.get(), signature.data(), &length, data.data(), data.size()) == 1, "sign");
  signature.resize(length);
  return signature;
}

std::string SigningKey::PrivatePem() const {
  // With no cipher and no passphrase given, the PEM holds the private key unencrypted.
  return Pem(
      [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key_->key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

std::string SigningKey::PublicPem() const {
  return Pem([&](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key_->key.get()); });
}

std::vector<uint8_t> SigningKey::Modulus() const { return Parameter(key_->key.get(), OSSL_PKEY_PARAM_RSA_N); }
std::vector<uint8_t> SigningKey::Exponent() const { return Parameter(key_->key.get(), OSSL_PKEY_PARAM_RSA_E); }
std::string SigningKey::TrustJson() const { return TrustJsonOf(key_->key.get()); }

std::string TrustJsonOfPem(const std::filesystem::path& file) {
  std::string text = ReadText(file);
  KeyPtr key(PEM_read_bio_PUBKEY(MemoryOf(text).get(), nullptr, nullptr, nullptr));
  // The second attempt needs a fresh BIO, because the first has already consumed its own.
  if (!key) key.reset(PEM_read_bio_PrivateKey(MemoryOf(text).get(), nullptr, nullptr, nullptr));
  // The text may hold a private key, so it is wiped before Check can throw.
  OPENSSL_cleanse(text.data(), text.size());
  Check(key != nullptr, "read a PEM key");
  return TrustJsonOf(key.get());
}

}  // namespace Kelvox::PatchServer
