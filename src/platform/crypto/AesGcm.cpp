/*
 * Sealing draws a nonce, encrypts and collects the tag in a GcmSealed; Join and Split turn that
 * into one byte string and back. Opening repeats the steps with the stored nonce and tag, and
 * returns the plaintext only after the final call accepts the tag. Both sides must give the same
 * key and associated data, which GcmSealed does not carry. Each call makes its own cipher context,
 * so no state passes between messages.
 */
#include "platform/crypto/AesGcm.h"

#include <algorithm>
#include <climits>

#include "platform/core/Error.h"
#include "platform/crypto/OpenSslHandles.h"
#include "platform/crypto/SecureRandom.h"

namespace Kelvox::Platform {

namespace {

[[noreturn]] void ThrowCipherFailure(const char* what) { throw Error(ErrorKind::Crypto, what); }

const EVP_CIPHER* CipherFor(std::span<const uint8_t> key) {
  switch (key.size()) {
    case 16:
      return EVP_aes_128_gcm();
    case 24:
      return EVP_aes_192_gcm();
    case 32:
      return EVP_aes_256_gcm();
    default:
      throw Error(ErrorKind::Argument, "An AES key has 16, 24 or 32 bytes.");
  }
}

int LengthOf(std::span<const uint8_t> bytes) {
  // OpenSSL takes lengths as int; without this check the cast could turn a large size negative or
  // cut it short.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw Error(ErrorKind::Argument, "The AES-GCM input is too long.");
  return static_cast<int>(bytes.size());
}

CipherContextPtr NewContext() {
  CipherContextPtr context(EVP_CIPHER_CTX_new());
  if (!context) ThrowCipherFailure("AES-GCM could not start.");
  return context;
}

// Associated data goes in as an update without output.
bool AddAad(EVP_CIPHER_CTX* context, std::span<const uint8_t> aad, bool encrypting) {
  // Empty associated data contributes nothing to the tag, so skipping the call gives the same
  // result.
  if (aad.empty()) return true;
  int ignored = 0;
  return encrypting ? EVP_EncryptUpdate(context, nullptr, &ignored, aad.data(), LengthOf(aad)) == 1
                    : EVP_DecryptUpdate(context, nullptr, &ignored, aad.data(), LengthOf(aad)) == 1;
}

}  // namespace

std::vector<uint8_t> GcmSealed::Join() const {
  std::vector<uint8_t> bytes(nonce.begin(), nonce.end());
  bytes.insert(bytes.end(), ciphertext.begin(), ciphertext.end());
  bytes.insert(bytes.end(), tag.begin(), tag.end());
  return bytes;
}

GcmSealed GcmSealed::Split(std::span<const uint8_t> bytes) {
  // Exactly 28 bytes pass and give an empty ciphertext. The check also keeps the subtraction for
  // the body from wrapping around.
  if (bytes.size() < kNonceSize + kTagSize) ThrowCipherFailure("The sealed bytes are shorter than a nonce and a tag.");
  GcmSealed sealed;
  std::copy_n(bytes.begin(), kNonceSize, sealed.nonce.begin());
  // Of 33 bytes, the first 12 are the nonce, the next 5 the body and the last 16 the tag.
  const auto body = bytes.subspan(kNonceSize, bytes.size() - kNonceSize - kTagSize);
  sealed.ciphertext.assign(body.begin(), body.end());
  std::copy_n(bytes.end() - static_cast<std::ptrdiff_t>(kTagSize), kTagSize, sealed.tag.begin());
  return sealed;
}

GcmSealed AesGcmSeal(std::span<const uint8_t> key, std::span<const uint8_t> plain, std::span<const uint8_t> aad) {
  const EVP_CIPHER* cipher = CipherFor(key);
  const int plainLength = LengthOf(plain);
  GcmSealed sealed;
  // Repeating a nonce under the same key breaks both the secrecy and the authentication of GCM, so
  // it is drawn here and callers cannot pass one.
  SecureRandom::Fill(sealed.nonce);
  sealed.ciphertext.resize(plain.size());
  const OpenSslErrorScope errors;
  const CipherContextPtr context = NewContext();
  int written = 0;
  int finalWritten = 0;
  // The order is fixed: key and nonce, associated data, plaintext, final, and then the tag, which
  // exists only after the final call. The chain stops at the first failure. No nonce length is set
  // because 12 bytes is OpenSSL's default for GCM.
  const bool ok =
      EVP_EncryptInit_ex2(context.get(), cipher, key.data(), sealed.nonce.data(), nullptr) == 1 &&
      AddAad(context.get(), aad, true) &&
      (plain.empty() ||
       EVP_EncryptUpdate(context.get(), sealed.ciphertext.data(), &written, plain.data(), plainLength) == 1) &&
      EVP_EncryptFinal_ex(context.get(), sealed.ciphertext.data() + written, &finalWritten) == 1 &&
      static_cast<size_t>(written + finalWritten) == plain.size() &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, GcmSealed::kTagSize, sealed.tag.data()) == 1;
  if (!ok) ThrowCipherFailure("AES-GCM encryption failed.");
  return sealed;
}

SecretBytes AesGcmOpen(std::span<const uint8_t> key, const GcmSealed& sealed, std::span<const uint8_t> aad) {
  const EVP_CIPHER* cipher = CipherFor(key);
  const int cipherLength = LengthOf(sealed.ciphertext);
  // Decrypted bytes land here before the tag is checked; on a mismatch its destructor wipes them.
  SecretBytes plain(sealed.ciphertext.size());
  // The control call takes a non-const pointer, so it gets a copy and the caller's sealed value
  // stays const.
  std::array<uint8_t, GcmSealed::kTagSize> tag = sealed.tag;
  const OpenSslErrorScope errors;
  const CipherContextPtr context = NewContext();
  int written = 0;
  int finalWritten = 0;
  // The expected tag must be set before the final call, which compares it with the computed one.
  const bool ready =
      EVP_DecryptInit_ex2(context.get(), cipher, key.data(), sealed.nonce.data(), nullptr) == 1 &&
      AddAad(context.get(), aad, false) &&
      (sealed.ciphertext.empty() ||
       EVP_DecryptUpdate(context.get(), plain.Data().data(), &written, sealed.ciphertext.data(), cipherLength) == 1) &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, GcmSealed::kTagSize, tag.data()) == 1;
  if (!ready) ThrowCipherFailure("AES-GCM decryption failed.");
  // GCM has no bytes left to write at this point; the call only decides whether the tag matches.
  if (EVP_DecryptFinal_ex(context.get(), plain.Data().data() + written, &finalWritten) != 1) {
    ThrowCipherFailure("The AES-GCM tag does not match.");
  }
  return plain;
}

}  // namespace Kelvox::Platform
