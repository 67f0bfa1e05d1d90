#pragma once
// A patch server for one test: its own 127.x.y.z, a CA and server certificate made for it, an empty published
// folder to fill, and the platform options a client needs to reach it (the CA bundle, and the port that https
// URLs without one are sent to). URLs name no port, as the client's own code forms them.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patchserver/CertificateAuthority.h"
#include "patchserver/LoopbackAddress.h"
#include "patchserver/PatchManifest.h"
#include "patchserver/PatchServer.h"

namespace Kelvox::PatchServer {

struct LoopbackPatchServerOptions {
  // The server certificate's names; empty: the claimed address only.
  std::vector<std::string> certificateNames{};
  // An address the caller already holds (a game server beside it on the same host); empty: one of its own.
  std::string ip{};
};

class LoopbackPatchServer {
 public:
  explicit LoopbackPatchServer(LoopbackPatchServerOptions options = {});
  // Stops the server and removes its folder.
  ~LoopbackPatchServer();
  LoopbackPatchServer(const LoopbackPatchServer&) = delete;
  LoopbackPatchServer& operator=(const LoopbackPatchServer&) = delete;

  const std::string& Ip() const { return ip_; }
  int Port() const { return server_->Port(); }
  PatchServer& Server() { return *server_; }
  const CertificateAuthority& Authority() const { return authority_; }
  // The CA certificate file the client should trust.
  const std::filesystem::path& CaBundle() const { return caBundle_; }
  // The published folder the server serves (manifest.json, public/, premium/, private/).
  const std::filesystem::path& Root() const { return root_; }
  // A folder of this fixture's own, removed with it.
  const std::filesystem::path& Folder() const { return folder_; }

  // "https://<ip>/api/patch/android/v2/".
  std::string ApiUrl() const;
  std::string Url(std::string_view belowApi) const;
  // "-kelvo-ca-bundle=<CaBundle()>", "-kelvo-https-port=<Port()>".
  std::vector<std::string> ClientArguments() const;

  // Writes a file below the published folder ("manifest.json", "public/<name>").
  void Put(std::string_view belowRoot, std::span<const uint8_t> bytes) const;
  void Put(std::string_view belowRoot, std::string_view text) const;

  // Encrypts a plain pack as the publisher does: premium/<sha256>.pack, its key in private/<sha256>.key.
  PackRecord PublishPremium(std::span<const uint8_t> plainPack) const;
  // The accounts "authorize" accepts from now on, as "login:password" lines (std::runtime_error for a bad line).
  void SetAccounts(std::string_view lines);

 private:
  // Held only when the server claimed its address itself.
  std::optional<LoopbackAddress> claimed_;
  std::string ip_;
  std::filesystem::path folder_;
  std::filesystem::path caBundle_;
  std::filesystem::path root_;
  CertificateAuthority authority_;
  std::unique_ptr<PatchServer> server_;
};

}  // namespace Kelvox::PatchServer
