/*
 * Lets libcurl's own URL parser decide what a URL means, then adds the checks on scheme and host
 * that the parser alone does not make. The constructor is private, so code that is handed an
 * HttpsUrl can rely on Parse having run.
 */
#include "platform/http/HttpsUrl.h"

#include <fmt/format.h>

#include <optional>

#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/http/CurlHandles.h"

namespace Kelvox::Platform {

namespace {

constexpr std::string_view kScheme = "https";
constexpr std::string_view kSchemeAndSlashes = "https://";

// libcurl reads "https:///x" as host "x"; an absolute URL needs its authority right after the slashes.
bool HasAuthority(std::string_view url) {
  // The prefix is 8 characters long, and the strict size test makes url[8] a valid index for the
  // last check.
  return url.size() > kSchemeAndSlashes.size() &&
         AssetNames::EqualsIgnoreAsciiCase(url.substr(0, kSchemeAndSlashes.size()), kSchemeAndSlashes) &&
         std::string_view("/\\?#").find(url[kSchemeAndSlashes.size()]) == std::string_view::npos;
}

// One part of a parsed URL; nullopt when the URL has none.
std::optional<std::string> Part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  // libcurl allocates the text it returns, so it is copied and then released with curl_free.
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

Error NotHttps(std::string_view url, std::string_view why) {
  return Error(ErrorKind::Argument, fmt::format("\"{}\" is not an https URL: {}.", AssetNames::Printable(url), why));
}

}  // namespace

HttpsUrl HttpsUrl::Parse(std::string_view url) {
  EnsureCurlStarted();
  CurlUrl parsed(curl_url());
  if (!parsed) throw Error(ErrorKind::Io, "libcurl could not parse a URL.");
  const std::string text(url);
  if (text.size() != url.size() || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    throw NotHttps(url, "it does not parse");
  }
  if (Part(parsed.get(), CURLUPART_SCHEME) != kScheme) throw NotHttps(url, "another scheme");
  if (!HasAuthority(url)) throw NotHttps(url, "no host after the scheme");
  const auto host = Part(parsed.get(), CURLUPART_HOST);
  if (!host || host->empty()) throw NotHttps(url, "no host");
  return HttpsUrl(text, *host, Part(parsed.get(), CURLUPART_PORT).has_value());
}

}  // namespace Kelvox::Platform
