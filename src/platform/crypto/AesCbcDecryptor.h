#pragma once
// AES-256 in CBC mode without padding, decrypting whole blocks as they come: each Transform continues the chain
// where the previous one stopped, so a stream can be decrypted chunk by chunk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct evp_cipher_ctx_st;

namespace Kelvox::Platform {

class AesCbcDecryptor {
 public:
  static constexpr size_t kKeySize = 32;
  static constexpr size_t kBlockSize = 16;

  // A key of other than 32 bytes or an IV of other than 16 → Error(Argument).
  AesCbcDecryptor(std::span<const uint8_t> key, std::span<const uint8_t> iv);

  // Decrypts `in` (a whole number of blocks) into the start of `out` and returns in.size(). Input of partial
  // blocks or output shorter than the input → Error(Argument); out may be the same memory as in.
  size_t Transform(std::span<const uint8_t> in, std::span<uint8_t> out);

  // Starts a new chain from `key` and `iv` in the same context, with the result of a new decryptor and without
  // its allocation, so a reader that decrypts many chunks on their own keeps one context. Sizes as above.
  void Restart(std::span<const uint8_t> key, std::span<const uint8_t> iv);

 private:
  struct ContextFree {
    void operator()(evp_cipher_ctx_st* context) const;
  };
  std::unique_ptr<evp_cipher_ctx_st, ContextFree> context_;
};

}  // namespace Kelvox::Platform
