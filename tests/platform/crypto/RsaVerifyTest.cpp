/*
 * Checks RSA signature verification with PKCS#1 padding and SHA-256 against signatures made on the
 * spot with OpenSSL. Two key pairs are generated once for the whole suite, and before each test
 * the payload is signed anew with the first of them. The tests then change one of modulus,
 * exponent, payload or signature and expect a plain false, even for keys that make no sense.
 */
#include "platform/crypto/RsaVerify.h"

#include <gtest/gtest.h>

#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <vector>

#include "platform/crypto/CryptoBytes.h"

namespace Kelvox::Platform {
namespace {

// A fresh key pair made for the test, exported the way the trust key ships: big-endian modulus and exponent.
struct TestKey {
  // The deleter is a function pointer, so it has to be given here: a default-made unique_ptr of
  // this type does not compile.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  std::vector<uint8_t> modulus{};
  std::vector<uint8_t> exponent{};
};

// Returns an empty vector on failure. BN_num_bytes leaves out leading zeros, so an exponent of
// 65537 comes out as the three bytes 01 00 01.
std::vector<uint8_t> BigEndianParam(EVP_PKEY* key, const char* name) {
  // Starting from null makes OpenSSL allocate the number, which this function then owns and frees.
  BIGNUM* value = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &value) != 1) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(value)));
  BN_bn2bin(value, bytes.data());
  BN_free(value);
  return bytes;
}

// On failure the key stays null and the byte vectors empty, which SetUp turns into a failed
// assertion.
TestKey MakeKey() {
  TestKey made;
  made.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048}));
  if (!made.key) return made;
  made.modulus = BigEndianParam(made.key.get(), OSSL_PKEY_PARAM_RSA_N);
  made.exponent = BigEndianParam(made.key.get(), OSSL_PKEY_PARAM_RSA_E);
  return made;
}

// Signs in two passes: the first, without a buffer, asks for the largest length, and the second
// writes the signature. No padding is set because PKCS#1 v1.5 is OpenSSL's default for RSA keys.
// Any failure gives an empty vector.
std::vector<uint8_t> Sign(const TestKey& signer, const std::vector<uint8_t>& data) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t length = 0;
  if (!context ||
      EVP_DigestSignInit_ex(context.get(), nullptr, "SHA256", nullptr, nullptr, signer.key.get(), nullptr) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, data.data(), data.size()) != 1) {
    return {};
  }
  std::vector<uint8_t> signature(length);
  // The length goes in as the buffer's capacity and comes back as the bytes written, hence the
  // resize after it.
  if (EVP_DigestSign(context.get(), signature.data(), &length, data.data(), data.size()) != 1) return {};
  signature.resize(length);
  return signature;
}

class RsaVerifyTest : public ::testing::Test {
 protected:
  // Generating RSA keys is slow, so both pairs are shared by the tests, which read them and copy
  // what they alter.
  static void SetUpTestSuite() {
    signer_ = new TestKey(MakeKey());
    stranger_ = new TestKey(MakeKey());
  }
  static void TearDownTestSuite() {
    delete signer_;
    delete stranger_;
  }
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so no test dereferences a
    // missing key or indexes a short signature.
    ASSERT_TRUE(signer_->key && stranger_->key);
    ASSERT_EQ(signer_->modulus.size(), 256u);
    signature_ = Sign(*signer_, payload_);
    ASSERT_EQ(signature_.size(), 256u);
  }

  static TestKey* signer_;
  static TestKey* stranger_;
  const std::vector<uint8_t> payload_ = TestBytes::FromText(R"({"revision":42,"core":{"bytes":1024}})");
  std::vector<uint8_t> signature_;
};

TestKey* RsaVerifyTest::signer_ = nullptr;
TestKey* RsaVerifyTest::stranger_ = nullptr;

TEST_F(RsaVerifyTest, AcceptsTheSignersSignature) {
  EXPECT_TRUE(VerifyRsaPkcs1Sha256(signer_->modulus, signer_->exponent, payload_, signature_));
  // A leading zero byte, as DER puts before a number whose top bit is set, leaves the value
  // unchanged. These 257 bytes still describe a 2048-bit key.
  std::vector<uint8_t> paddedModulus{0x00};
  paddedModulus.insert(paddedModulus.end(), signer_->modulus.begin(), signer_->modulus.end());
  EXPECT_TRUE(VerifyRsaPkcs1Sha256(paddedModulus, signer_->exponent, payload_, signature_));
  const std::vector<uint8_t> empty;
  // An empty message has a digest too, but it needs a signature of its own.
  EXPECT_TRUE(VerifyRsaPkcs1Sha256(signer_->modulus, signer_->exponent, empty, Sign(*signer_, empty)));
}

TEST_F(RsaVerifyTest, RejectsAnyChangedByte) {
  for (const size_t at : {size_t{0}, payload_.size() / 2, payload_.size() - 1}) {
    std::vector<uint8_t> changed = payload_;
    changed[at] ^= 0x01;
    EXPECT_FALSE(VerifyRsaPkcs1Sha256(signer_->modulus, signer_->exponent, changed, signature_)) << at;
  }
  for (const size_t at : {size_t{0}, size_t{128}, size_t{255}}) {
    std::vector<uint8_t> changed = signature_;
    // At index 0 this flips bit 2047 of the signature, which can lift it above the modulus. That
    // must also end in false.
    changed[at] ^= 0x80;
    EXPECT_FALSE(VerifyRsaPkcs1Sha256(signer_->modulus, signer_->exponent, payload_, changed)) << at;
  }
  std::vector<uint8_t> longer = payload_;
  longer.push_back(' ');
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(signer_->modulus, signer_->exponent, longer, signature_));
}

TEST_F(RsaVerifyTest, RejectsAnotherKeyAndBrokenKeys) {
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(stranger_->modulus, stranger_->exponent, payload_, signature_));
  const std::vector<uint8_t> empty;
  const std::vector<uint8_t> zero{0x00};
  std::vector<uint8_t> evenModulus = signer_->modulus;
  // A modulus is a product of odd primes and so is odd. Clearing the lowest bit spoils it without
  // changing its size.
  evenModulus.back() &= 0xFE;
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(empty, signer_->exponent, payload_, signature_));
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(signer_->modulus, empty, payload_, signature_));
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(zero, signer_->exponent, payload_, signature_));
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(signer_->modulus, zero, payload_, signature_));
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(evenModulus, signer_->exponent, payload_, signature_));
  // This modulus has 32,768 bits, far more than the signature's 2048.
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(std::vector<uint8_t>(4096, 0xFF), signer_->exponent, payload_, signature_));
}

TEST_F(RsaVerifyTest, RejectsSignaturesOfTheWrongSize) {
  const std::vector<uint8_t> empty;
  // A signature must be exactly as long as the modulus, 256 bytes. Here it has 255, and below 257,
  // where the genuine signature is followed by a zero.
  const std::vector<uint8_t> truncated(signature_.begin(), signature_.end() - 1);
  std::vector<uint8_t> extended = signature_;
  extended.push_back(0x00);
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(signer_->modulus, signer_->exponent, payload_, empty));
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(signer_->modulus, signer_->exponent, payload_, truncated));
  EXPECT_FALSE(VerifyRsaPkcs1Sha256(signer_->modulus, signer_->exponent, payload_, extended));
}

}  // namespace
}  // namespace Kelvox::Platform
