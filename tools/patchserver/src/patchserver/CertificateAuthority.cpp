/*
 * Makes a self-signed certificate authority in memory and issues TLS server certificates from it
 * as PEM text. The constructor creates the key and certificate that later signings read, and each
 * server certificate gets a fresh key of its own. Both kinds take the same path: NewCertificate
 * fills the common fields, then the issuer and the extensions are added, and signing comes last
 * because the signature covers all of them.
 */
#include "patchserver/CertificateAuthority.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "patchserver/OpenSsl.h"

namespace Kelvox::PatchServer {

namespace {

// Validity starts an hour in the past, so a peer whose clock runs slightly behind still accepts a
// new certificate.
constexpr long kValidBeforeSeconds = 60L * 60;
constexpr long kValidForSeconds = 30L * 24 * 60 * 60;
// With at most 63 bits the serial fits in 8 bytes with its top bit clear, so it encodes as a
// positive integer without an extra zero byte.
constexpr int kSerialBits = 63;

using OpenSsl::Check;
using OpenSsl::KeyPtr;
using OpenSsl::Pem;
using CertificatePtr = std::unique_ptr<X509, OpenSsl::Free<X509_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, OpenSsl::Free<BN_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpenSsl::Free<X509_EXTENSION_free>>;

// TLS keys for a test server: P-256 is quick to make and every TLS peer takes it.
KeyPtr NewKey() { return OpenSsl::GenerateKey("EC", "P-256"); }

// The context tells OpenSSL whose key identifier to read: the signer's for "keyid", the
// certificate's own for "hash". X509_add_ext stores a copy, so the local extension is still freed
// here.
void AddExtension(X509* certificate, X509* signer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, signer, certificate, nullptr, nullptr, 0);
  ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  Check(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "add a certificate extension");
}

CertificatePtr NewCertificate(const std::string& commonName, EVP_PKEY* subjectKey) {
  CertificatePtr certificate(X509_new());
  Check(certificate != nullptr, "make a certificate");
  // X.509 versions count from zero: 2 means v3, the version that allows extensions.
  X509_set_version(certificate.get(), 2);
  BignumPtr serial(BN_new());
  Check(serial && BN_rand(serial.get(), kSerialBits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
            BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) != nullptr,
        "pick a serial number");
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kValidBeforeSeconds);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidForSeconds);
  Check(X509_set_pubkey(certificate.get(), subjectKey) == 1, "set a public key");
  X509_NAME* name = X509_get_subject_name(certificate.get());
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1,
        "name a certificate");
  return certificate;
}

std::string AlternativeNames(const std::vector<std::string>& names) {
  std::string entries;
  for (const std::string& name : names) {
    unsigned char address[sizeof(in6_addr)];
    const bool ip = inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
    entries += (entries.empty() ? "" : ",") + std::string(ip ? "IP:" : "DNS:") + name;
  }
  return entries;
}

}  // namespace

struct CertificateAuthority::Keys {
  KeyPtr key;
  CertificatePtr certificate;
};

CertificateAuthority::CertificateAuthority(const std::string& commonName) : keys_(std::make_unique<Keys>()) {
  keys_->key = NewKey();
  keys_->certificate = NewCertificate(commonName, keys_->key.get());
  X509* certificate = keys_->certificate.get();
  // Issuer and subject are the same name, as a self-signed root needs.
  Check(X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) == 1, "name the signer");
  AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Hashes the public key, so the key must already be set. Server certificates copy this
  // identifier through "keyid".
  AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
  Check(X509_sign(certificate, keys_->key.get(), EVP_sha256()) > 0, "sign the CA certificate");
}

// Defaulted here, where Keys is complete, because unique_ptr needs the full type to delete it. A
// moved-from authority has no keys and must not sign or export.
CertificateAuthority::~CertificateAuthority() = default;
CertificateAuthority::CertificateAuthority(CertificateAuthority&&) noexcept = default;
CertificateAuthority& CertificateAuthority::operator=(CertificateAuthority&&) noexcept = default;

std::string CertificateAuthority::CertificatePem() const {
  return Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, keys_->certificate.get()); });
}

CertificateAuthority::ServerCertificate CertificateAuthority::SignServerCertificate(
    const std::vector<std::string>& names) const {
  if (names.empty()) throw std::runtime_error("A server certificate needs at least one name.");
  KeyPtr key = NewKey();
  CertificatePtr certificate = NewCertificate(names.front(), key.get());
  X509* signer = keys_->certificate.get();
  Check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) == 1, "name the signer");
  AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AddExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
  AddExtension(certificate.get(), signer, NID_subject_alt_name, AlternativeNames(names));
  AddExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid");
  // Signed with the authority's key, not the new one, which leaves only through the returned PEM.
  Check(X509_sign(certificate.get(), keys_->key.get(), EVP_sha256()) > 0, "sign a server certificate");
  return ServerCertificate{
      Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); }),
      Pem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); })};
}

void CertificateAuthority::WriteFile(const std::filesystem::path& file, std::string_view text, bool secret) {
  const mode_t mode = secret ? 0600 : 0644;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error("Cannot write " + file.string() + ".");
  // open applies the mode only to a new file, and the umask can narrow it; fchmod sets it exactly,
  // also on an existing file, before any text is written.
  bool ok = ::fchmod(fd, mode) == 0;
  // write may accept only part of the text: if 4096 of 5000 bytes go out, the next round sends the
  // other 904.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    ok = written > 0;
    done += ok ? static_cast<size_t>(written) : 0;
  }
  // close stands first so that the descriptor is released even after an earlier failure.
  ok = ::close(fd) == 0 && ok;
  if (!ok) throw std::runtime_error("Cannot write " + file.string() + ".");
}

}  // namespace Kelvox::PatchServer
