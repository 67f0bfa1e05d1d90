#pragma once
// One HTTPS request for HttpClient::Send: method, absolute https URL, headers, a body kept in wiped memory, a
// time-out on the runtime's clock and a cap on the response body. Redirects are never followed.

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/SecretBytes.h"

namespace Kelvox::Platform {

// What a response body longer than the cap does to the request.
enum class OversizedBody {
  Fail,      // the request fails (Error kind InvalidData)
  Truncate,  // reading stops at the cap; the request still succeeds on a 2xx status, marked truncated
};

struct HttpRequest {
  static constexpr size_t kDefaultMaxResponseBytes = 64 * 1024;
  static constexpr std::chrono::milliseconds kDefaultTimeout{15000};

  std::string method = "GET";
  std::string url{};
  std::vector<std::pair<std::string, std::string>> headers{};
  // Sent as is when not empty; wiped when the request ends.
  SecretBytes body{};
  // Measured on the runtime's clock from Send and checked each frame.
  std::chrono::milliseconds timeout = kDefaultTimeout;
  size_t maxResponseBytes = kDefaultMaxResponseBytes;
  OversizedBody oversized = OversizedBody::Fail;
};

}  // namespace Kelvox::Platform
