#pragma once
// AES-256-CTR for one direction of a connection. The EVP context lives as long as the connection, so the
// keystream position, partial block included, carries over from one call to the next.

#include <cstdint>

#include "cipher/KeySchedule.h"
#include "cipher/OpenSslPointers.h"

namespace Kelvox::Cipher {

class StreamCipher {
 public:
  bool Start(const DirectionKey& key);
  bool Started() const { return context_ != nullptr; }
  // Transforms `size` bytes in place; the caller has checked data and size. Inline: it is the hot path.
  bool Apply(uint8_t* data, int32_t size) {
    int written = 0;
    return EVP_EncryptUpdate(context_.get(), data, &written, data, size) == 1 && written == size;
  }

 private:
  CipherContextPtr context_;
};

}  // namespace Kelvox::Cipher
