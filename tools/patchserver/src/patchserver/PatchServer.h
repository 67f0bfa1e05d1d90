#pragma once
// The local HTTPS patch server (cpp-httplib's TLS server): "manifest.json", "public/" + file and, against a
// bearer token from "authorize", "premium/" + file below kApiRoot, from a published folder, with single Range
// requests; per-path knobs for every misbehaviour the client must survive; and a log of each request with its
// headers. Serves on threads of its own.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/AccountStore.h"
#include "patchserver/PathKnob.h"
#include "patchserver/RequestRecord.h"

namespace Kelvox::PatchServer {

struct PatchServerOptions {
  std::string host = "127.0.0.1";
  // 0: any free port.
  int port = 0;
  std::filesystem::path certificate{};
  std::filesystem::path privateKey{};
  // The published folder: manifest.json, public/, premium/ and private/.
  std::filesystem::path root{};
  // Called on the serving thread after each request is answered (the program prints a line).
  std::function<void(const RequestRecord&)> onRequest{};
  // The accounts "authorize" accepts. None: every authorisation is refused, as this server knows no password of
  // its own.
  std::optional<DevServer::AccountStore> accounts{};
};

class PatchServer {
 public:
  static constexpr std::string_view kApiRoot = "/api/patch/android/v2/";
  static constexpr std::string_view kManifest = "manifest.json";
  static constexpr std::string_view kPublicFolder = "public/";
  static constexpr std::string_view kPremiumFolder = "premium/";
  // POST {"login","password","pack"}: a bearer token for "premium/" + pack + ".pack" and the pack's key.
  static constexpr std::string_view kAuthorize = "authorize";
  // Longer request bodies are refused before they are read.
  static constexpr size_t kMaxRequestBody = 64 * 1024;
  // Connections served at once, each on a thread of its own; one more is refused at its TLS opening, so slow
  // clients cannot hold every thread while others wait.
  static constexpr size_t kConnectionCap = 32;

  // std::runtime_error when the certificate or key cannot be loaded or the address cannot be bound.
  explicit PatchServer(PatchServerOptions options);
  // Stop().
  ~PatchServer();
  PatchServer(const PatchServer&) = delete;
  PatchServer& operator=(const PatchServer&) = delete;

  const std::string& Host() const;
  int Port() const;
  const std::filesystem::path& Root() const;
  // Connections accepted and not yet closed, refused ones not counted.
  size_t ConnectionsInService() const;

  // For authorisations from now on.
  void SetAccounts(std::optional<DevServer::AccountStore> accounts);

  // Knobs for a path below kApiRoot ("manifest.json", "public/<file>", "authorize", "premium/<file>"), for
  // requests from now on.
  void SetKnob(std::string path, PathKnob knob);
  void ClearKnob(std::string_view path);
  // Held responses of the path go on; later ones are no longer held.
  void Release(std::string_view path);

  std::vector<RequestRecord> Requests() const;
  // Requests whose path is kApiRoot + `path`.
  std::vector<RequestRecord> RequestsFor(std::string_view path) const;
  // Real-time waits on the serving threads, for tests: false once `wallLimit` passed.
  bool WaitForRequests(std::string_view path, size_t count, std::chrono::milliseconds wallLimit) const;
  bool WaitUntilHolding(std::string_view path, std::chrono::milliseconds wallLimit) const;

  // Releases every held response, stops listening and joins the serving threads. Idempotent.
  void Stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace Kelvox::PatchServer
