#include "cipher/StreamCipher.h"

#include <utility>

namespace Kelvox::Cipher {

bool StreamCipher::Start(const DirectionKey& key) {
  const CipherPtr cipher(EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr));
  if (!cipher) return false;
  CipherContextPtr context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  // The context takes its own reference to the cipher and its own copy of the key schedule; freeing the
  // context wipes that copy.
  if (EVP_EncryptInit_ex2(context.get(), cipher.get(), key.key.data(), key.iv.data(), nullptr) != 1) return false;
  context_ = std::move(context);
  return true;
}

}  // namespace Kelvox::Cipher
