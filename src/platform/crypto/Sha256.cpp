/*
 * Keeps one OpenSSL digest context ready for input: the constructor and a successful Finish both
 * run Start, so Update can follow either. A failed OpenSSL call surfaces as Error(Crypto).
 */
#include "platform/crypto/Sha256.h"

#include "platform/core/Error.h"
#include "platform/crypto/OpenSslHandles.h"

namespace Kelvox::Platform {

namespace {

[[noreturn]] void ThrowDigestFailure() { throw Error(ErrorKind::Crypto, "SHA-256 failed."); }

}  // namespace

void Sha256::ContextFree::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_) ThrowDigestFailure();
  Start();
}

void Sha256::Start() {
  const OpenSslErrorScope errors;
  if (EVP_DigestInit_ex2(context_.get(), EVP_sha256(), nullptr) != 1) ThrowDigestFailure();
}

void Sha256::Update(std::span<const uint8_t> bytes) {
  // An empty span may hold a null pointer, so it stops here; a hash fed nothing still has a valid
  // digest.
  if (bytes.empty()) return;
  const OpenSslErrorScope errors;
  if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) ThrowDigestFailure();
}

void Sha256::Update(std::string_view text) {
  Update(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Sha256::Digest Sha256::Finish() {
  Digest digest{};
  unsigned int length = 0;
  {
    const OpenSslErrorScope errors;
    if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != kDigestSize) {
      ThrowDigestFailure();
    }
  }
  // After EVP_DigestFinal_ex the context takes no more data until it is initialised again.
  Start();
  return digest;
}

Sha256::Digest Sha256::Of(std::span<const uint8_t> bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return hash.Finish();
}

std::string HexLower(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t byte : bytes) {
    // The high nibble goes first, so 0x0A becomes "0a" and every byte takes exactly two
    // characters.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace Kelvox::Platform
