#pragma once
// The RSA key the patch server signs manifests with (PKCS#1 v1.5 over SHA-256), and its public half in the
// form the client's trust resource "TamskoPatchTrust" takes: JSON with the Base64 modulus and exponent.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvox::PatchServer {

class SigningKey {
 public:
  // std::runtime_error when OpenSSL fails.
  static SigningKey Generate(int bits);
  // A PEM private key; std::runtime_error when it is not an RSA private key.
  static SigningKey FromPem(std::string_view pem);
  static SigningKey Load(const std::filesystem::path& file);
  ~SigningKey();
  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;

  std::vector<uint8_t> Sign(std::span<const uint8_t> data) const;
  std::string PrivatePem() const;
  std::string PublicPem() const;
  std::vector<uint8_t> Modulus() const;
  std::vector<uint8_t> Exponent() const;
  // {"modulus": Base64, "exponent": Base64}: the text of the client's "TamskoPatchTrust" resource.
  std::string TrustJson() const;

 private:
  struct Key;
  explicit SigningKey(std::unique_ptr<Key> key);
  std::unique_ptr<Key> key_;
};

// The trust JSON of a PEM public or private RSA key file; std::runtime_error when it holds neither.
std::string TrustJsonOfPem(const std::filesystem::path& file);

}  // namespace Kelvox::PatchServer
