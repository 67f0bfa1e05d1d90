/*
 * Serves a published folder over HTTPS and lets a test bend the responses through a knob per path.
 * Requests enter State::Serve from the pre-routing handler, or from the single POST route for
 * "authorize". Serve copies the path's knob and counters under the mutex, checks method and
 * access, and ServeBody then streams a ShapedBody. Handled requests go into a log; one condition
 * variable announces new entries, holds, releases and the stop to whoever waits. The constructor
 * returns once the listener runs or has ended, and Stop wakes held requests before it joins the
 * listener.
 */
#include "patchserver/PatchServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "patchserver/ConnectionPool.h"
#include "patchserver/HttpStatus.h"
#include "patchserver/PremiumAccess.h"

namespace Kelvox::PatchServer {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;
constexpr char kFiller = '\xA5';
constexpr std::string_view kBytesUnit = "bytes=";
using namespace HttpStatus;
constexpr size_t kMaxFileName = 255;
// Stopping waits for idle kept-alive connections; a short wait keeps test teardown quick.
constexpr time_t kKeepAliveSeconds = 1;
constexpr size_t kKeepAliveRequests = 100;
// Each single read or write of a connection; a client that stalls longer is cut.
constexpr time_t kReadSeconds = 5;
constexpr time_t kWriteSeconds = 5;
// Connections past the cap are refused by threads of their own, so refusing never takes a serving thread.
constexpr size_t kRefusalThreads = 2;
constexpr std::string_view kFileType = "application/octet-stream";
constexpr std::string_view kJsonType = "application/json";

// With no slash allowed and no dot in front, a name cannot leave its folder or reach hidden
// scratch files: "../x", "a/b" and ".apk-copy" all fail.
bool IsFileName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxFileName && name.front() != '.' && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be one non-negative number. "12x" stops before the end, "+5" is not
  // accepted by from_chars, "-5" parses but is negative, and a value too big for int64_t sets the
  // error.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

struct ByteRange {
  int64_t first = 0;
  std::optional<int64_t> last{};
};

// "bytes=N-" or "bytes=N-M"; anything else is not a range we serve.
std::optional<ByteRange> ParseRange(std::string_view header) {
  if (!header.starts_with(kBytesUnit)) return std::nullopt;
  header.remove_prefix(kBytesUnit.size());
  const size_t dash = header.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  // A suffix range such as "bytes=-500" has nothing before the dash, so it is no range here and
  // the client gets the whole body with status 200.
  const auto first = Number(header.substr(0, dash));
  if (!first) return std::nullopt;
  const std::string_view rest = header.substr(dash + 1);
  if (rest.empty()) return ByteRange{*first, std::nullopt};
  const auto last = Number(rest);
  // "bytes=5-3" fails on the order, and a list such as "bytes=0-1,4-5" fails because "1,4-5" is
  // not a number.
  if (!last || *last < *first) return std::nullopt;
  return ByteRange{*first, last};
}

// The bytes a response is cut from: a file or a knob's body, shaped by the knob.
class ShapedBody {
 public:
  ShapedBody(std::optional<std::string> bytes, const std::filesystem::path& file, const PathKnob& knob)
      : bytes_(std::move(bytes)) {
    int64_t base = 0;
    if (bytes_) {
      base = static_cast<int64_t>(bytes_->size());
    } else {
      file_.open(file, std::ios::binary);
      std::error_code error;
      base = static_cast<int64_t>(std::filesystem::file_size(file, error));
      if (error) base = 0;
    }
    // Cuts from the end first, then adds filler. A base of 100 bytes with 30 missing and 10 extra
    // keeps 70 and has length 80, where bytes 70 to 79 are filler. Cutting more than there is
    // leaves 0.
    kept_ = std::max<int64_t>(0, base - knob.missingBytes);
    length_ = kept_ + std::max<int64_t>(0, knob.extraBytes);
    // The position counts within the whole shaped body, 40 in a body of 80, so a ranged request
    // that covers it meets the same changed byte.
    if (knob.wrongContent && length_ > 0) flipAt_ = length_ / 2;
  }

  int64_t Length() const { return length_; }

  // The caller keeps at + count within Length(). With 70 bytes kept, reading 20 at 60 takes 10
  // from the source and leaves 10 as filler; at 75 the difference is negative and clamps to 0.
  // Reading moves the file position, so a body belongs to one response.
  std::string Read(int64_t at, size_t count) {
    std::string out(count, kFiller);
    const int64_t fromSource = std::clamp<int64_t>(kept_ - at, 0, static_cast<int64_t>(count));
    if (fromSource > 0 && bytes_) {
      out.replace(0, static_cast<size_t>(fromSource), *bytes_, static_cast<size_t>(at),
                  static_cast<size_t>(fromSource));
    } else if (fromSource > 0) {
      file_.seekg(at);
      file_.read(out.data(), fromSource);
    }
    if (flipAt_ && *flipAt_ >= at && *flipAt_ < at + static_cast<int64_t>(count)) {
      // Inverting all eight bits guarantees a byte that differs from the source.
      out[static_cast<size_t>(*flipAt_ - at)] ^= '\xFF';
    }
    return out;
  }

 private:
  std::optional<std::string> bytes_;
  std::ifstream file_;
  int64_t kept_ = 0;
  int64_t length_ = 0;
  std::optional<int64_t> flipAt_{};
};

}  // namespace

// Everything the serving threads, the listener and the test's thread share. The mutex guards the
// maps, the log and the two stop flags. The options are declared before the server and the access
// rules because both are built from them.
struct PatchServer::State {
  explicit State(PatchServerOptions settings)
      : options(std::move(settings)),
        server(options.certificate.c_str(), options.privateKey.c_str()),
        access(options.root, std::move(options.accounts)) {}

  PatchServerOptions options;
  httplib::SSLServer server;
  PremiumAccess access;
  int port = 0;
  std::atomic<size_t> inService{0};
  std::thread listener;
  std::atomic<bool> listenerEnded{false};
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, PathKnob, std::less<>> knobs;
  // Responses chosen for dropping so far, by path, compared with the knob's dropResponses.
  std::map<std::string, int, std::less<>> drops;
  // A generation per path that Release raises; a held request waits for it to differ from the
  // value it saw on arrival.
  std::map<std::string, int, std::less<>> releases;
  // How many serving threads are blocked on a path right now, which WaitUntilHolding watches.
  std::map<std::string, int, std::less<>> holding;
  std::vector<RequestRecord> log;
  bool stopping = false;
  bool stopped = false;

  // Blocks the serving thread until the path is released; false when the server stops meanwhile.
  bool Hold(const std::string& path, int generation) {
    // The generation was read when the request arrived, so a Release between then and this wait is
    // not lost: with 3 seen and 4 now, the wait ends at once.
    std::unique_lock lock(mutex);
    ++holding[path];
    // Wakes WaitUntilHolding, which may already be waiting for this count to rise.
    changed.notify_all();
    changed.wait(lock, [&] { return stopping || releases[path] != generation; });
    --holding[path];
    return !stopping;
  }

  void Record(const httplib::Request& request, int status) {
    RequestRecord record{request.method, request.path, {}, status, request.body};
    for (const auto& [name, value] : request.headers) record.headers.emplace_back(name, value);
    {
      std::lock_guard lock(mutex);
      log.push_back(record);
    }
    changed.notify_all();
    // Called on the serving thread with the mutex free, so the callback can call Requests() or
    // SetKnob() without deadlock, and it finds this record already in the log.
    if (options.onRequest) options.onRequest(record);
  }

  void Serve(const httplib::Request& request, httplib::Response& response) {
    const std::string_view target = request.path;
    if (!target.starts_with(kApiRoot)) return Answer(request, response, kNotFound);
    const std::string path(target.substr(kApiRoot.size()));
    PathKnob knob;
    bool drop = false;
    int generation = 0;
    {
      // One lock covers the knob and its counters, so they belong together. The knob is copied,
      // and a later SetKnob does not change a response already under way.
      std::lock_guard lock(mutex);
      if (const auto found = knobs.find(path); found != knobs.end()) knob = found->second;
      // A negative dropResponses drops every time. With 2, the first two requests are cut and the
      // third goes through.
      drop = knob.dropAfterBytes && (knob.dropResponses < 0 || drops[path] < knob.dropResponses);
      if (drop) ++drops[path];
      generation = releases[path];
    }
    // A fixed status wins over method, access and file checks, and on "authorize" over the login
    // too.
    if (knob.status != 0) return AnswerKnob(request, response, knob);
    if (path == kAuthorize) return Authorize(request, response, path, knob, drop, generation);
    if (request.method != "GET") return Answer(request, response, kMethodNotAllowed);
    // A knob's body stands in for the file and for its access rule alike.
    if (path.starts_with(kPremiumFolder) && !knob.body) {
      const std::optional<std::string> hash = PremiumAccess::PremiumHashOf(path);
      if (!hash) return Answer(request, response, kNotFound);
      if (!access.Allows(request.get_header_value("Authorization"), *hash)) {
        return Answer(request, response, kUnauthorized);
      }
    }
    const auto file = FileOf(path);
    if (!knob.body && (!file || !std::filesystem::is_regular_file(*file))) {
      return Answer(request, response, kNotFound);
    }
    // A knob with a body may stand on a path that has no file; the empty path is then not opened.
    // The body is shared because the provider outlives this call and has to be copyable, which a
    // file stream is not.
    auto body = std::make_shared<ShapedBody>(knob.body, file.value_or(std::filesystem::path{}), knob);
    ServeBody(request, response, path, knob, drop, generation, std::move(body), kFileType);
  }

  // The permit goes through the knobs like a file, so that tests can cut it, hold it or replace it.
  void Authorize(const httplib::Request& request, httplib::Response& response, const std::string& path,
                 const PathKnob& knob, bool drop, int generation) {
    if (request.method != "POST") return Answer(request, response, kMethodNotAllowed);
    std::optional<std::string> permit = knob.body;
    if (!permit) {
      // A refused login goes out as a bare status, so the shaping knobs apply only to a granted
      // permit or a knob's own body.
      PremiumAccess::Answer answer = access.Authorize(request.body);
      if (answer.status != kOk) return Answer(request, response, answer.status);
      permit = std::move(answer.body);
    }
    auto body = std::make_shared<ShapedBody>(std::move(permit), std::filesystem::path{}, knob);
    ServeBody(request, response, path, knob, drop, generation, std::move(body), kJsonType);
  }

  // Only the manifest and plain names directly in the public and premium folders map to a file.
  // Anything else, the private folder with its keys included, gives nullopt and so a 404.
  std::optional<std::filesystem::path> FileOf(const std::string& path) const {
    if (path == kManifest) return options.root / kManifest;
    for (const std::string_view folder : {kPublicFolder, kPremiumFolder}) {
      if (path.starts_with(folder) && IsFileName(std::string_view(path).substr(folder.size()))) {
        return options.root / path;
      }
    }
    return std::nullopt;
  }

  void Answer(const httplib::Request& request, httplib::Response& response, int status) {
    response.status = status;
    Record(request, status);
  }

  void AnswerKnob(const httplib::Request& request, httplib::Response& response, const PathKnob& knob) {
    response.status = knob.status;
    // A location is sent only with a redirect status; on a 404 knob it is ignored.
    if (knob.status >= kFirstRedirect && knob.status < kFirstClientError && !knob.location.empty()) {
      response.set_header("Location", knob.location);
    }
    response.set_content(knob.body.value_or(std::string{}), std::string(kFileType));
    Record(request, knob.status);
  }

  void ServeBody(const httplib::Request& request, httplib::Response& response, const std::string& path,
                 const PathKnob& knob, bool drop, int generation, std::shared_ptr<ShapedBody> body,
                 std::string_view contentType) {
    const int64_t length = body->Length();
    int64_t first = 0;
    int64_t count = length;
    response.status = kOk;
    const auto range = knob.ignoreRange ? std::nullopt : ParseRange(request.get_header_value("Range"));
    if (range) {
      if (range->first >= length) {
        response.set_header("Content-Range", "bytes */" + std::to_string(length));
        return Answer(request, response, kRangeNotSatisfiable);
      }
      first = range->first;
      // The end is clamped to the body. With 100 bytes, "bytes=90-200" gives min(99, 200) - 90 + 1
      // = 10 and the header "bytes 90-99/100".
      count = std::min(length - 1, range->last.value_or(length - 1)) - first + 1;
      response.status = kPartial;
      response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(first + count - 1) +
                                               "/" + std::to_string(length));
    }
    // Logged before any body byte is sent, so WaitForRequests can return while the response is
    // still held or about to be cut.
    Record(request, response.status);
    // Nothing is left to stream, so hold and drop limits have no effect on an empty body.
    if (count == 0) {
      response.set_content(std::string{}, std::string(contentType));
      return;
    }
    const std::optional<int64_t> hold = knob.holdAfterBytes;
    const std::optional<int64_t> dropAt = drop ? knob.dropAfterBytes : std::nullopt;
    // Limits count bytes sent in this response, not positions in the file; the start of the range
    // only shifts the read. With a hold at 100000, the chunks are 65536 and 34464 bytes, and the
    // next call blocks. After the release, later chunks call Hold again, but it returns at once
    // because the generation has moved on.
    auto provide = [this, path, body, first, hold, dropAt, generation](size_t offset, size_t remaining,
                                                                        httplib::DataSink& sink) {
      const auto sent = static_cast<int64_t>(offset);
      if (hold && sent >= *hold && !Hold(path, generation)) return false;
      // Returning false makes the library give up the response, so the client sees the connection
      // end before the body is complete.
      if (dropAt && sent >= *dropAt) return false;
      int64_t chunk = std::min<int64_t>(static_cast<int64_t>(kChunkBytes), static_cast<int64_t>(remaining));
      for (const auto& limit : {hold, dropAt}) {
        // Shortens the chunk so that it ends exactly on the next limit; without this a hold or
        // drop could only fall on a chunk border.
        if (limit && sent < *limit) chunk = std::min(chunk, *limit - sent);
      }
      const std::string bytes = body->Read(first + sent, static_cast<size_t>(chunk));
      return sink.write(bytes.data(), bytes.size());
    };
    if (!knob.unannounced) {
      response.set_content_provider(static_cast<size_t>(count), std::string(contentType), std::move(provide));
      return;
    }
    // Chunked transfer sends no Content-Length, so the client does not learn the size ahead. The
    // end has to be marked with done(), since the library has no length to compare with.
    response.set_chunked_content_provider(std::string(contentType),
                                          [provide, count](size_t offset, httplib::DataSink& sink) {
                                            const auto remaining = static_cast<size_t>(count) - offset;
                                            if (remaining == 0) {
                                              sink.done();
                                              return true;
                                            }
                                            return provide(offset, remaining, sink);
                                          });
  }
};

PatchServer::PatchServer(PatchServerOptions options) : state_(std::make_shared<State>(std::move(options))) {
  // A client that hangs up mid-body must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  State& state = *state_;
  // The certificate and key were loaded while the State was built; this is where a failure of that
  // becomes an exception.
  if (!state.server.is_valid()) {
    throw std::runtime_error("The patch server cannot load its certificate " + state.options.certificate.string() +
                             " or key " + state.options.privateKey.string() + ".");
  }
  state.server.set_keep_alive_timeout(kKeepAliveSeconds);
  state.server.set_keep_alive_max_count(kKeepAliveRequests);
  state.server.set_read_timeout(kReadSeconds);
  state.server.set_write_timeout(kWriteSeconds);
  // The library calls this when it starts listening and then owns the pool. The counter stays in
  // the State, where ConnectionsInService reads it.
  state.server.new_task_queue = [&state] { return new ConnectionPool(kConnectionCap, kRefusalThreads, state.inService); };
  // The hello callback runs at the start of the handshake, before the server signs anything, so a
  // refused connection ends with an alert at little cost.
  SSL_CTX_set_client_hello_cb(
      state.server.ssl_context(),
      [](SSL*, int* alert, void*) {
        if (!ConnectionPool::Refusing()) return SSL_CLIENT_HELLO_SUCCESS;
        *alert = SSL_AD_INTERNAL_ERROR;
        return SSL_CLIENT_HELLO_ERROR;
      },
      nullptr);
  state.server.set_payload_max_length(kMaxRequestBody);
  // Routing by hand keeps the library's pattern matching away from request paths, and clearing its parsed
  // ranges leaves Range to us, so the knobs shape partial responses too. The library reads a request body only
  // after this handler, so a POST to "authorize" goes on to the one route, whose pattern is a literal path (its
  // matching cannot recurse deeper than that path is long).
  const std::string authorize = std::string(kApiRoot) + std::string(kAuthorize);
  state.server.set_pre_routing_handler(
      [&state, authorize](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST" && request.path == authorize) return httplib::Server::HandlerResponse::Unhandled;
        const_cast<httplib::Request&>(request).ranges.clear();
        state.Serve(request, response);
        return httplib::Server::HandlerResponse::Handled;
      });
  state.server.Post(authorize, [&state](const httplib::Request& request, httplib::Response& response) {
    state.Serve(request, response);
  });
  // Binding happens here rather than on the listener thread, so the port is known when the
  // constructor returns and a failure can be thrown to the caller. Both branches give -1 when
  // binding fails.
  state.port = state.options.port == 0
                   ? state.server.bind_to_any_port(state.options.host)
                   : (state.server.bind_to_port(state.options.host, state.options.port) ? state.options.port : -1);
  if (state.port <= 0) {
    throw std::runtime_error("The patch server cannot listen on " + state.options.host + ":" +
                             std::to_string(state.options.port) + ".");
  }
  state.listener = std::thread([&state] {
    state.server.listen_after_bind();
    // Ends the wait below when listening fails at once; is_running() would then stay false and the
    // constructor would spin forever.
    state.listenerEnded = true;
  });
  // Stop() only reaches a server that is already listening.
  while (!state.server.is_running() && !state.listenerEnded) std::this_thread::yield();
}

PatchServer::~PatchServer() { Stop(); }

const std::string& PatchServer::Host() const { return state_->options.host; }
int PatchServer::Port() const { return state_->port; }
const std::filesystem::path& PatchServer::Root() const { return state_->options.root; }
size_t PatchServer::ConnectionsInService() const { return state_->inService.load(); }

void PatchServer::SetAccounts(std::optional<DevServer::AccountStore> accounts) {
  state_->access.SetAccounts(std::move(accounts));
}

// Replaces the path's whole knob, not just the fields that are set, and counts from the next
// request on.
void PatchServer::SetKnob(std::string path, PathKnob knob) {
  std::lock_guard lock(state_->mutex);
  state_->knobs.insert_or_assign(std::move(path), std::move(knob));
}

void PatchServer::ClearKnob(std::string_view path) {
  std::lock_guard lock(state_->mutex);
  if (const auto found = state_->knobs.find(path); found != state_->knobs.end()) state_->knobs.erase(found);
}

void PatchServer::Release(std::string_view path) {
  {
    std::lock_guard lock(state_->mutex);
    // Raising the generation frees the requests already waiting, while clearing holdAfterBytes
    // lets later ones pass without a hold. The knob's other effects stay.
    ++state_->releases[std::string(path)];
    if (const auto found = state_->knobs.find(path); found != state_->knobs.end()) found->second.holdAfterBytes.reset();
  }
  state_->changed.notify_all();
}

std::vector<RequestRecord> PatchServer::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

std::vector<RequestRecord> PatchServer::RequestsFor(std::string_view path) const {
  const std::string target = std::string(kApiRoot) + std::string(path);
  std::vector<RequestRecord> matching;
  // Requests() returns a copy, so moving records out of it leaves the log untouched.
  for (RequestRecord& record : Requests()) {
    if (record.path == target) matching.push_back(std::move(record));
  }
  return matching;
}

bool PatchServer::WaitForRequests(std::string_view path, size_t count, std::chrono::milliseconds wallLimit) const {
  const std::string target = std::string(kApiRoot) + std::string(path);
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, wallLimit, [&] {
    // Counts the whole log since the server started, so waiting for a second request to the same
    // path takes a count of 2, not 1.
    return static_cast<size_t>(std::ranges::count(state_->log, target, &RequestRecord::path)) >= count;
  });
}

bool PatchServer::WaitUntilHolding(std::string_view path, std::chrono::milliseconds wallLimit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, wallLimit, [&] {
    const auto found = state_->holding.find(path);
    return found != state_->holding.end() && found->second > 0;
  });
}

void PatchServer::Stop() {
  {
    std::lock_guard lock(state_->mutex);
    // Makes a repeated call, such as the destructor's after an explicit Stop, return without doing
    // anything.
    if (state_->stopped) return;
    state_->stopping = true;
    state_->stopped = true;
  }
  // Held requests must wake before the join. Hold then returns false, the provider gives up and
  // the serving thread comes free; otherwise the listener would wait for it without end.
  state_->changed.notify_all();
  state_->server.stop();
  if (state_->listener.joinable()) state_->listener.join();
}

}  // namespace Kelvox::PatchServer
