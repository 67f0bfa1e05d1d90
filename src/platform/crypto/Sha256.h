#pragma once
// SHA-256 (OpenSSL EVP), fed in parts or in one call, and the lower-case hexadecimal text that names cached
// files by their digest.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace Kelvox::Platform {

class Sha256 {
 public:
  static constexpr size_t kDigestSize = 32;
  using Digest = std::array<uint8_t, kDigestSize>;

  Sha256();
  void Update(std::span<const uint8_t> bytes);
  void Update(std::string_view text);
  // The digest of everything fed since construction or the last Finish; the hash then starts over.
  Digest Finish();

  static Digest Of(std::span<const uint8_t> bytes);

 private:
  struct ContextFree {
    void operator()(evp_md_ctx_st* context) const;
  };
  void Start();
  std::unique_ptr<evp_md_ctx_st, ContextFree> context_;
};

std::string HexLower(std::span<const uint8_t> bytes);

}  // namespace Kelvox::Platform
