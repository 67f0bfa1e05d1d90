#pragma once
// A request sent through HttpClient, seen by its caller: done once the transfer ended, then Response() says how.
// Releasing the last reference before then abandons the transfer at the next frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/AsyncOperation.h"
#include "platform/core/Error.h"
#include "platform/core/SecretBytes.h"

namespace Kelvox::Platform {

struct HttpResponse {
  // A completed transfer with a 2xx status (and a body within the cap, unless the request truncates).
  bool succeeded = false;
  // The HTTP status; 0 when no response arrived.
  long status = 0;
  // The body, also for error statuses; kept in wiped memory since it may carry a token or key.
  SecretBytes body{};
  // Reading stopped at the request's cap (OversizedBody::Truncate).
  bool truncated = false;
  // Why the request did not succeed: Timeout, Connection, Crypto (TLS or certificate), InvalidData (a status
  // outside 2xx, a redirect, an oversized body), Io (an unreadable CA bundle), Cancelled (the client went away).
  std::optional<ErrorKind> failure{};
  std::string message{};

  std::span<const uint8_t> Bytes() const { return body.Data(); }
  std::string_view Text() const { return body.View(); }
};

class HttpOperation final : public AsyncOperation {
 public:
  using AsyncOperation::AsyncOperation;

  // Error(InvalidOperation) until IsDone().
  const HttpResponse& Response() const;

  // Producer side (the client): stores the response and completes, or fails with its message.
  void Finish(HttpResponse response);

 private:
  // Written before the operation completes, read only after IsDone() (whose acquire load orders the two).
  HttpResponse response_;
};

}  // namespace Kelvox::Platform
