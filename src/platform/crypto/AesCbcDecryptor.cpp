/*
 * One OpenSSL context does the decryption and lives as long as the object. The constructor sets
 * its algorithm and turns padding off, Transform feeds it blocks, and Restart loads another key
 * and IV. The context carries the last ciphertext block from call to call, so the pieces of a
 * stream must arrive in order.
 */
#include "platform/crypto/AesCbcDecryptor.h"

#include <algorithm>
#include <climits>

#include "platform/core/Error.h"
#include "platform/crypto/OpenSslHandles.h"

namespace Kelvox::Platform {

namespace {

[[noreturn]] void ThrowCipherFailure() { throw Error(ErrorKind::Crypto, "AES-CBC decryption failed."); }

// OpenSSL takes lengths as int; larger inputs go through in chunks of whole blocks.
constexpr size_t kMaxChunk = static_cast<size_t>(INT_MAX) / AesCbcDecryptor::kBlockSize * AesCbcDecryptor::kBlockSize;

void RequireSizes(std::span<const uint8_t> key, std::span<const uint8_t> iv) {
  if (key.size() != AesCbcDecryptor::kKeySize) throw Error(ErrorKind::Argument, "An AES-256 key has 32 bytes.");
  if (iv.size() != AesCbcDecryptor::kBlockSize) throw Error(ErrorKind::Argument, "An AES-CBC IV has 16 bytes.");
}

}  // namespace

void AesCbcDecryptor::ContextFree::operator()(evp_cipher_ctx_st* context) const { EVP_CIPHER_CTX_free(context); }

AesCbcDecryptor::AesCbcDecryptor(std::span<const uint8_t> key, std::span<const uint8_t> iv)
    : context_(EVP_CIPHER_CTX_new()) {
  RequireSizes(key, iv);
  const OpenSslErrorScope errors;
  // The null test comes first so that a failed allocation never reaches the OpenSSL calls.
  if (!context_ || EVP_DecryptInit_ex2(context_.get(), EVP_aes_256_cbc(), key.data(), iv.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context_.get(), 0) != 1) {
    ThrowCipherFailure();
  }
}

// Without a cipher the context keeps its algorithm object and its padding setting; only the key and the chain
// start again.
void AesCbcDecryptor::Restart(std::span<const uint8_t> key, std::span<const uint8_t> iv) {
  RequireSizes(key, iv);
  const OpenSslErrorScope errors;
  if (EVP_DecryptInit_ex2(context_.get(), nullptr, key.data(), iv.data(), nullptr) != 1) ThrowCipherFailure();
}

size_t AesCbcDecryptor::Transform(std::span<const uint8_t> in, std::span<uint8_t> out) {
  if (in.size() % kBlockSize != 0) throw Error(ErrorKind::Argument, "AES-CBC input is a whole number of blocks.");
  if (out.size() < in.size()) throw Error(ErrorKind::Argument, "The AES-CBC output is shorter than the input.");
  const OpenSslErrorScope errors;
  for (size_t done = 0; done < in.size();) {
    // With a 32-bit int, kMaxChunk is 2147483632, so 3000000000 bytes go through as that chunk and
    // one of 852516368. Empty input skips the loop.
    const size_t chunk = std::min(in.size() - done, kMaxChunk);
    int written = 0;
    const int length = static_cast<int>(chunk);
    // Without padding OpenSSL holds no block back, so 48 bytes in must give 48 out. If a later
    // chunk fails, the earlier ones are already in the output and the chain has moved on.
    if (EVP_DecryptUpdate(context_.get(), out.data() + done, &written, in.data() + done, length) != 1 ||
        static_cast<size_t>(written) != chunk) {
      ThrowCipherFailure();
    }
    done += chunk;
  }
  return in.size();
}

}  // namespace Kelvox::Platform
