/*
 * Gathers what one transfer needs and then writes it onto a curl handle. The constructor does the
 * work that can be refused, checking the CA bundle, and builds the port mapping; Apply then sets
 * those results along with the fixed protocol, redirect and TLS options. KindOf stands apart from
 * both and sorts a curl result code into an ErrorKind.
 */
#include "platform/http/SecureTransfer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "platform/core/FileStream.h"

namespace Kelvox::Platform {

namespace {

constexpr std::string_view kHttpsPort = "443";
constexpr const char* kUserAgent = "Kelvox";

// Opens the file instead of only testing that it exists. A missing file, an error while opening
// and an empty file all end in the same Io error, which names the bundle.
void CheckReadable(const std::filesystem::path& bundle) {
  const Error unreadable(ErrorKind::Io, fmt::format("The CA bundle {} cannot be read.", bundle.string()));
  std::unique_ptr<FileStream> file;
  try {
    file = FileStream::TryOpenRead(bundle, Refused::AsMissing);
  } catch (const Error&) {
    throw unreadable;
  }
  if (!file || file->Length() == 0) throw unreadable;
}

struct KindOfResult {
  CURLcode result = CURLE_OK;
  ErrorKind kind = ErrorKind::Connection;
};

// Only results that differ from the fallback need a row; a code without one, such as a refused
// connection, is reported as Connection.
constexpr std::array kKinds{
    KindOfResult{CURLE_OPERATION_TIMEDOUT, ErrorKind::Timeout},
    KindOfResult{CURLE_PEER_FAILED_VERIFICATION, ErrorKind::Crypto},
    KindOfResult{CURLE_SSL_CONNECT_ERROR, ErrorKind::Crypto},
    KindOfResult{CURLE_SSL_CACERT_BADFILE, ErrorKind::Crypto},
    KindOfResult{CURLE_SSL_CERTPROBLEM, ErrorKind::Crypto},
    KindOfResult{CURLE_SSL_CIPHER, ErrorKind::Crypto},
    KindOfResult{CURLE_SSL_CRL_BADFILE, ErrorKind::Crypto},
    KindOfResult{CURLE_SSL_INVALIDCERTSTATUS, ErrorKind::Crypto},
    KindOfResult{CURLE_USE_SSL_FAILED, ErrorKind::Crypto},
    KindOfResult{CURLE_UNSUPPORTED_PROTOCOL, ErrorKind::Argument},
    KindOfResult{CURLE_URL_MALFORMAT, ErrorKind::Argument},
    KindOfResult{CURLE_OUT_OF_MEMORY, ErrorKind::Io},
};

}  // namespace

SecureTransfer::SecureTransfer(const HttpsUrl& url, const HttpsSettings& settings) : url_(url.Text()) {
  if (!settings.caBundle.empty()) {
    CheckReadable(settings.caBundle);
    caBundle_ = settings.caBundle.string();
  }
  // Only the connection moves: an empty host on both sides keeps the URL's, so Host and the name check stay.
  if (settings.httpsPort != 0 && !url.NamesPort()) {
    // The entry reads host:port:new host:new port. With httpsPort 8443 it is ":443::8443", so a
    // connection meant for port 443 goes to 8443 on the same host.
    connectTo_.Append(fmt::format(":{}::{}", kHttpsPort, settings.httpsPort));
  }
}

void SecureTransfer::Apply(CURL* easy) const {
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl require that the certificate names the host, in addition to the
  // chain check above.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // Keeps libcurl from using signals, which would affect the whole process and its other threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  if (!caBundle_.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, caBundle_.c_str());
    // The build's default folder of CA files would otherwise still be consulted.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  // libcurl copies string options but keeps only a pointer to this list, so it has to stay alive
  // with the transfer.
  if (!connectTo_.Empty()) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo_.Get());
}

// Meant for failures only: CURLE_OK has no row either and would come back as Connection.
ErrorKind SecureTransfer::KindOf(CURLcode result) {
  const auto* found = std::ranges::find(kKinds, result, &KindOfResult::result);
  return found != kKinds.end() ? found->kind : ErrorKind::Connection;
}

}  // namespace Kelvox::Platform
