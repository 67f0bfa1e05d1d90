#pragma once
// A certificate authority made on the spot (OpenSSL, P-256 keys) and the server certificates it signs, for the
// patch server in tests and on a developer's machine. Nothing here is meant to protect anything real.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvox::PatchServer {

class CertificateAuthority {
 public:
  struct ServerCertificate {
    std::string certificatePem{};
    std::string privateKeyPem{};
  };

  // std::runtime_error when OpenSSL fails.
  explicit CertificateAuthority(const std::string& commonName = "Kelvox development CA");
  ~CertificateAuthority();
  CertificateAuthority(CertificateAuthority&&) noexcept;
  CertificateAuthority& operator=(CertificateAuthority&&) noexcept;

  // The certificate clients trust (a CA bundle of one).
  std::string CertificatePem() const;
  // A TLS server certificate valid for `names`: IPv4 and IPv6 literals become IP entries, others DNS entries.
  ServerCertificate SignServerCertificate(const std::vector<std::string>& names) const;

  // Writes text to a file of mode 0600 (keys) or 0644; std::runtime_error on failure.
  static void WriteFile(const std::filesystem::path& file, std::string_view text, bool secret);

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace Kelvox::PatchServer
