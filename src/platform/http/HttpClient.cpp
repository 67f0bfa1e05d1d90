/*
 * Runs HTTP requests side by side on one libcurl multi handle. Send checks a request, builds a
 * transfer holding the memory libcurl will point into, and returns an operation. Network work and
 * time-outs advance in Pump, so it must be called repeatedly; it ends finished, overdue and
 * abandoned transfers. The client owns the transfers, and these hold only a weak reference to
 * their operation, so letting go of the operation cancels the request at a later Pump.
 */
#include "platform/http/HttpClient.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/Error.h"
#include "platform/http/CurlHandles.h"
#include "platform/http/SecretBuilder.h"
#include "platform/http/SecureTransfer.h"

namespace Kelvox::Platform {

namespace {

constexpr int kHighestPort = 65535;
constexpr long kFirstRedirect = 300;
constexpr long kFirstClientError = 400;
constexpr long kFirstSuccess = 200;
// libcurl would otherwise hold back larger bodies for a second of real time, waiting for "100 Continue".
constexpr std::string_view kNoExpect = "Expect:";

bool IsToken(std::string_view method) {
  // SetMethod compares with upper-case names, so "get" is refused here rather than sent as a
  // custom method.
  return !method.empty() && std::ranges::all_of(method, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// What one request needs until it ends. libcurl keeps plain pointers to the body, the header list,
// the error buffer and this object, so it must stay at one address; it is held by unique_ptr and
// does not move when the vector grows.
struct Transfer {
  // Moves the body out of the request, which is why that is not const; Send still reads its
  // method, headers and time-out afterwards.
  Transfer(const HttpsUrl& url, const HttpsSettings& settings, HttpRequest& request)
      : easy(NewCurlEasy()),
        secure(url, settings),
        body(std::move(request.body)),
        received(request.maxResponseBytes),
        oversized(request.oversized) {}

  std::weak_ptr<HttpOperation> operation;
  CurlEasy easy;
  SecureTransfer secure;
  CurlList headers;
  SecretBytes body;
  SecretBuilder received;
  OversizedBody oversized;
  bool overCap = false;
  std::chrono::nanoseconds deadline{};
  std::array<char, CURL_ERROR_SIZE> error{};

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const size_t length = size * count;
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(data), length);
    // A body that fits exactly is not over the limit. With a limit of 10 bytes, 8 held and 5
    // arriving, Truncate keeps 2 more; otherwise none of the 5 are kept.
    if (length <= transfer.received.Room()) {
      transfer.received.Append(bytes);
      return length;
    }
    if (transfer.oversized == OversizedBody::Truncate) transfer.received.Append(bytes.first(transfer.received.Room()));
    // Returning fewer bytes than were given makes libcurl end with CURLE_WRITE_ERROR; the flag
    // lets Outcome tell this case from other errors.
    transfer.overCap = true;
    return 0;  // stops the transfer
  }
};

HttpResponse Failure(ErrorKind kind, std::string message, HttpResponse response = {}) {
  response.succeeded = false;
  response.failure = kind;
  response.message = std::move(message);
  return response;
}

HttpResponse Outcome(Transfer& transfer, CURLcode result) {
  HttpResponse response;
  // Status and body are filled in before the checks, so a failed response carries them too.
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
  response.body = transfer.received.Take();
  const bool truncated = transfer.overCap && transfer.oversized == OversizedBody::Truncate;
  response.truncated = truncated;
  if (transfer.overCap && !truncated) {
    return Failure(ErrorKind::InvalidData, "The response body is longer than the request allows.", std::move(response));
  }
  // A wanted truncation also ends in a write error but is no failure in itself. It goes on to the
  // status checks, so a cut 404 page still fails.
  if (result != CURLE_OK && !(truncated && result == CURLE_WRITE_ERROR)) {
    const std::string detail = transfer.error[0] != '\0' ? transfer.error.data() : curl_easy_strerror(result);
    return Failure(SecureTransfer::KindOf(result), detail, std::move(response));
  }
  if (response.status >= kFirstRedirect && response.status < kFirstClientError) {
    return Failure(ErrorKind::InvalidData, fmt::format("Redirect (HTTP {}) not followed.", response.status),
                   std::move(response));
  }
  if (response.status < kFirstSuccess || response.status >= kFirstRedirect) {
    return Failure(ErrorKind::InvalidData, fmt::format("HTTP status {}.", response.status), std::move(response));
  }
  response.succeeded = true;
  return response;
}

void SetMethod(CURL* easy, const std::string& method, const SecretBytes& body) {
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    return;
  }
  if (method == "POST" || !body.Empty()) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.Size()));
    // libcurl does not copy this data, so it must point into the body the Transfer owns. An empty
    // body still needs a non-null pointer, since with null libcurl would ask a read callback for
    // the data.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.Empty() ? "" : reinterpret_cast<const char*>(body.Data().data()));
  }
  // POSTFIELDS makes the request a POST; for a PUT this replaces the method's name and leaves the
  // body as set.
  if (method != "GET" && method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
}

}  // namespace

struct HttpClient::Transfers {
  CurlMulti multi = NewCurlMulti();
  std::vector<std::unique_ptr<Transfer>> running;

  void Add(std::unique_ptr<Transfer> transfer) {
    if (curl_multi_add_handle(multi.get(), transfer->easy.get()) != CURLM_OK) {
      throw Error(ErrorKind::Io, "libcurl could not start a transfer.");
    }
    running.push_back(std::move(transfer));
  }
  // Ends a transfer: its operation, if anyone still holds it, gets `response`.
  void End(Transfer* transfer, std::optional<HttpResponse> response) {
    // An easy handle must leave the multi handle before it is cleaned up, which happens when owned
    // goes out of scope. The transfer has to be in running, as the search result is dereferenced.
    curl_multi_remove_handle(multi.get(), transfer->easy.get());
    const auto found = std::ranges::find_if(running, [&](const auto& owned) { return owned.get() == transfer; });
    auto owned = std::move(*found);
    running.erase(found);
    if (const auto operation = owned->operation.lock(); operation && response) operation->Finish(std::move(*response));
  }
};

// Keeps a pointer to the clock, which must outlive the client.
HttpClient::HttpClient(const MonotonicClock& clock, std::shared_ptr<CompletionQueue> completions,
                       HttpsSettings settings)
    : clock_(&clock),
      completions_(std::move(completions)),
      settings_(std::move(settings)),
      transfers_(std::make_unique<Transfers>()) {}

HttpClient::~HttpClient() {
  // End erases from running, so the loop takes the last transfer until none is left. The multi
  // handle is then freed with no easy handle attached.
  while (!transfers_->running.empty()) {
    transfers_->End(transfers_->running.back().get(), Failure(ErrorKind::Cancelled, "The HTTP client was shut down."));
  }
}

void HttpClient::SetCaBundle(std::filesystem::path bundle) { settings_.caBundle = std::move(bundle); }

void HttpClient::SetHttpsPort(int port) {
  if (port < 0 || port > kHighestPort) throw Error(ErrorKind::Argument, fmt::format("{} is not a port.", port));
  settings_.httpsPort = port;
}

size_t HttpClient::ActiveTransfers() const { return transfers_->running.size(); }

std::shared_ptr<HttpOperation> HttpClient::Send(HttpRequest request) {
  // A bad URL, method or time-out throws to the caller before an operation exists.
  const HttpsUrl url = HttpsUrl::Parse(request.url);
  if (!IsToken(request.method)) throw Error(ErrorKind::Argument, "An HTTP method is an upper-case token.");
  if (request.timeout <= std::chrono::milliseconds::zero()) {
    throw Error(ErrorKind::Argument, "An HTTP request needs a positive time-out.");
  }
  auto operation = std::make_shared<HttpOperation>(completions_);
  std::unique_ptr<Transfer> transfer;
  try {
    transfer = std::make_unique<Transfer>(url, settings_, request);
  } catch (const Error& error) {
    // An Io failure while building the transfer is reported through the operation, as a network
    // error would be; other kinds are thrown.
    if (error.Kind() != ErrorKind::Io) throw;
    operation->Finish(Failure(ErrorKind::Io, error.what()));
    return operation;
  }
  for (const auto& [name, value] : request.headers) transfer->headers.Append(fmt::format("{}: {}", name, value));
  transfer->headers.Append(kNoExpect);

  CURL* easy = transfer->easy.get();
  transfer->secure.Apply(easy);
  SetMethod(easy, request.method, transfer->body);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.Get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  // Pump gets the Transfer back from the easy handle through this pointer.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error.data());
  transfer->operation = operation;
  // The time-out runs from here, so time spent waiting for the first Pump counts.
  transfer->deadline = clock_->Now() + request.timeout;
  transfers_->Add(std::move(transfer));
  return operation;
}

void HttpClient::Pump() {
  if (transfers_->running.empty()) return;
  int stillRunning = 0;
  curl_multi_perform(transfers_->multi.get(), &stillRunning);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(transfers_->multi.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* self = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &self);
    auto* transfer = static_cast<Transfer*>(self);
    // Outcome is evaluated before End runs. Removing the handle invalidates the message, so its
    // result has to be read first.
    transfers_->End(transfer, Outcome(*transfer, message->data.result));
  }
  const auto now = clock_->Now();
  std::vector<Transfer*> ended;
  // Finished transfers were handled above, so one that completes in this call keeps its result
  // even past the deadline. The others are collected first because End erases from running, which
  // would break this loop.
  for (const auto& transfer : transfers_->running) {
    if (transfer->operation.expired() || now >= transfer->deadline) ended.push_back(transfer.get());
  }
  for (Transfer* transfer : ended) {
    // For an abandoned operation this response is dropped, since End finds nobody to give it to.
    transfers_->End(transfer, Failure(ErrorKind::Timeout, "The HTTP request timed out."));
  }
}

}  // namespace Kelvox::Platform
