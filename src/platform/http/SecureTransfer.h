#pragma once
// The settings every transfer of ours gets, from the HTTP client and the download service alike: https only,
// peer and host verification, TLS 1.2 or later, no redirects, the configured trust and the port mapping. There is
// deliberately no way to turn verification off.

#include <curl/curl.h>

#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/http/CurlHandles.h"
#include "platform/http/HttpsSettings.h"
#include "platform/http/HttpsUrl.h"

namespace Kelvox::Platform {

class SecureTransfer {
 public:
  // Error(Io) when a CA bundle is set but cannot be read: such a client never falls back to the system store.
  SecureTransfer(const HttpsUrl& url, const HttpsSettings& settings);

  // Sets up `easy` for the URL. This object owns lists libcurl reads, so it must outlive the transfer.
  void Apply(CURL* easy) const;

  // The kind of a failed transfer, for callers that report one.
  static ErrorKind KindOf(CURLcode result);

 private:
  std::string url_;
  std::string caBundle_;
  CurlList connectTo_;
};

}  // namespace Kelvox::Platform
