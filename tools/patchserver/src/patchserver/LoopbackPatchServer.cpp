/*
 * Sets up a complete HTTPS patch server in one temporary folder: a new CA signs a server
 * certificate, both are written to disk, and a PatchServer starts on a port the system picks. The
 * address comes first, since the CA name and the default certificate name are made from it, and
 * the folder must exist before any file goes in. Published files are written straight into the
 * served root, where the running server finds them at the next request.
 */
#include "patchserver/LoopbackPatchServer.h"

#include <fstream>
#include <stdexcept>

#include "patchserver/PatchPublisher.h"
#include "platform/http/HttpsSettings.h"

namespace Kelvox::PatchServer {

namespace {

std::filesystem::path NewFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-patchserver-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so after the call the pattern is the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Cannot make a folder for the patch server.");
  return pattern;
}

void WriteBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The flush brings out write errors that the stream's destructor would swallow. A file that
  // could not be opened also ends here, because the stream stays failed.
  if (!out.flush()) throw std::runtime_error("Cannot write " + file.string() + ".");
}

}  // namespace

LoopbackPatchServer::LoopbackPatchServer(LoopbackPatchServerOptions options)
    : claimed_(options.ip.empty() ? std::optional<LoopbackAddress>(LoopbackAddress::Claim()) : std::nullopt),
      ip_(claimed_ ? claimed_->Ip() : options.ip),
      folder_(NewFolder()),
      caBundle_(folder_ / "ca.pem"),
      root_(folder_ / "root"),
      authority_("Kelvox test CA " + ip_) {
  std::filesystem::create_directories(root_ / PatchServer::kPublicFolder);
  CertificateAuthority::WriteFile(caBundle_, authority_.CertificatePem(), false);
  const auto names =
      options.certificateNames.empty() ? std::vector<std::string>{ip_} : options.certificateNames;
  const auto certificate = authority_.SignServerCertificate(names);
  CertificateAuthority::WriteFile(folder_ / "server.pem", certificate.certificatePem, false);
  CertificateAuthority::WriteFile(folder_ / "server.key", certificate.privateKeyPem, true);
  // The PEM files must be on disk by now, since the PatchServer constructor loads them and throws
  // if it cannot. Port 0 takes any free port, which Port() then reports.
  server_ = std::make_unique<PatchServer>(
      PatchServerOptions{ip_, 0, folder_ / "server.pem", folder_ / "server.key", root_, {}});
}

LoopbackPatchServer::~LoopbackPatchServer() {
  // The server goes first, so no request is still reading from the folder while it is removed.
  server_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string LoopbackPatchServer::ApiUrl() const {
  return "https://" + ip_ + std::string(PatchServer::kApiRoot);
}

std::string LoopbackPatchServer::Url(std::string_view belowApi) const { return ApiUrl() + std::string(belowApi); }

std::vector<std::string> LoopbackPatchServer::ClientArguments() const {
  return {std::string(Platform::HttpsSettings::kCaBundleOption) + caBundle_.string(),
          std::string(Platform::HttpsSettings::kHttpsPortOption) + std::to_string(Port())};
}

void LoopbackPatchServer::Put(std::string_view belowRoot, std::span<const uint8_t> bytes) const {
  WriteBytes(root_ / belowRoot, bytes);
}

void LoopbackPatchServer::Put(std::string_view belowRoot, std::string_view text) const {
  Put(belowRoot, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

PackRecord LoopbackPatchServer::PublishPremium(std::span<const uint8_t> plainPack) const {
  // Lies beside the root rather than in it, so the unencrypted pack is not served.
  const std::filesystem::path plain = folder_ / "premium-plain.pack";
  WriteBytes(plain, plainPack);
  return PatchPublisher::PublishPremium(plain, root_);
}

void LoopbackPatchServer::SetAccounts(std::string_view lines) {
  server_->SetAccounts(DevServer::AccountStore::FromText(lines));
}

}  // namespace Kelvox::PatchServer
