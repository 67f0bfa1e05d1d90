#pragma once
// The client's HTTPS requests (the patch manifest, authorisations): libcurl transfers on the main thread, moved
// on by Pump in each frame's step 2. Time-outs are read from the runtime's clock at each pump, so a test that
// advances a manual clock sees a request time out without waiting. Only https, with verification always on.

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/core/CompletionQueue.h"
#include "platform/core/MonotonicClock.h"
#include "platform/http/HttpOperation.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpsSettings.h"

namespace Kelvox::Platform {

class HttpClient {
 public:
  HttpClient(const MonotonicClock& clock, std::shared_ptr<CompletionQueue> completions, HttpsSettings settings = {});
  // Abandons what is still running; those operations fail with Cancelled.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a request; its operation completes at a later pump, never inside this call. Error(Argument) for a URL
  // that is not absolute https, a method that is not an upper-case token, a time-out that is not positive, or a
  // header holding CR, LF or NUL. An unreadable CA bundle gives an operation that fails (Io) without connecting.
  std::shared_ptr<HttpOperation> Send(HttpRequest request);

  // For requests sent from now on. An empty path goes back to the system store.
  void SetCaBundle(std::filesystem::path bundle);
  // 0 turns the mapping off; see HttpsSettings::httpsPort. Error(Argument) outside 0 to 65535.
  void SetHttpsPort(int port);
  const HttpsSettings& Settings() const { return settings_; }

  // Frame step 2 (main thread): moves transfers on without blocking, then ends those that finished, went past
  // their time-out or whose operation nobody holds any more.
  void Pump();
  size_t ActiveTransfers() const;

 private:
  struct Transfers;
  const MonotonicClock* clock_;
  std::shared_ptr<CompletionQueue> completions_;
  HttpsSettings settings_;
  std::unique_ptr<Transfers> transfers_;
};

}  // namespace Kelvox::Platform
