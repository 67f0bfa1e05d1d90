// kelvox-patchserver: the local HTTPS patch server for development runs.
//   publish <content-folder> <out-folder> --key <signing-key.pem> [--revision N] [--min-client N]
//           [--apk FILE [--apk-version-code N]]
//   serve --root <out-folder> --cert <server.pem> --key <server.key> [--host IP] [--port N] [--ready-file PATH]
//         [--accounts FILE]        "login:password" lines that "authorize" accepts; without it, none
//   trust --key <key.pem> [--out FILE]      prints (or writes) the "TamskoPatchTrust" resource of a key
// `serve` answers until SIGINT or SIGTERM.

#include <fmt/format.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devserver/AccountStore.h"
#include "patchserver/PatchPublisher.h"
#include "patchserver/PatchServer.h"
#include "patchserver/SigningKey.h"

namespace {

using namespace Kelvox::PatchServer;

// Exit statuses. The commands return kUsage themselves for a wrong set of arguments, which makes
// main print the usage text; other failures travel as exceptions and end as kFailure.
constexpr int kUsage = 2;
constexpr int kFailure = 1;
constexpr std::string_view kUsageText =
    "usage: kelvox-patchserver publish <content-folder> <out-folder> --key <signing-key.pem> [--revision N]\n"
    "                          [--min-client N] [--apk FILE [--apk-version-code N]]\n"
    "       kelvox-patchserver serve --root <out-folder> --cert <server.pem> --key <server.key> [--host IP]\n"
    "                          [--port N] [--ready-file PATH] [--accounts FILE]\n"
    "       kelvox-patchserver trust --key <key.pem> [--out FILE]\n";

// What follows the command word. Options are keyed without their dashes, so "--key a.pem" is
// stored under "key" with the value "a.pem".
struct Arguments {
  std::vector<std::string> positional{};
  std::map<std::string, std::string, std::less<>> options{};

  // The map's std::less<> allows a lookup by string_view without building a string first.
  std::optional<std::string> Option(std::string_view name) const {
    const auto found = options.find(name);
    return found == options.end() ? std::nullopt : std::optional(found->second);
  }
};

// Every "--name value" pair goes to options, the rest stays positional; a name without a value is an error.
std::optional<Arguments> Split(int argc, char** argv) {
  Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with("--")) {
      arguments.positional.emplace_back(argument);
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    // The next argument is the value whatever it looks like, even with leading dashes. emplace
    // leaves an existing entry alone, so a repeated option keeps its first value.
    arguments.options.emplace(std::string(argument.substr(2)), argv[++i]);
  }
  return arguments;
}

// A missing option stays nullopt, so each caller picks its own default; text that is present but
// malformed throws instead of falling back to that default.
template <class T>
std::optional<T> Number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars stops at the first character that does not fit, so the end is compared too: "80a"
  // would otherwise pass as 80. Empty text, a leading plus or space and a value outside T's range
  // throw as well.
  if (error != std::errc{} || end != text->data() + text->size()) throw std::runtime_error("Not a number: " + *text);
  return value;
}

int Publish(const Arguments& arguments) {
  const auto keyFile = arguments.Option("key");
  if (arguments.positional.size() != 2 || !keyFile) return kUsage;
  PublishOptions options;
  // Stays empty without --revision, which leaves the choice to the publisher; the client level
  // below gets its default here.
  options.revision = Number<int64_t>(arguments.Option("revision"));
  options.minClient = Number<int32_t>(arguments.Option("min-client")).value_or(PatchManifest::kClientLevel);
  options.apk = arguments.Option("apk").value_or(std::string{});
  options.apkVersionCode = Number<int32_t>(arguments.Option("apk-version-code"));
  const PublishResult result =
      PatchPublisher::Publish(arguments.positional[0], arguments.positional[1], SigningKey::Load(*keyFile), options);
  fmt::print("published revision {} to {}\n", result.manifest.revision, result.manifestFile.string());
  fmt::print("core {} ({} bytes)\nworld {} ({} bytes)\npremium {} ({} bytes)\n", result.manifest.core.sha256,
             result.manifest.core.bytes, result.manifest.world.sha256, result.manifest.world.bytes,
             result.manifest.premium.sha256, result.manifest.premium.bytes);
  if (result.manifest.apk)
    fmt::print("apk {} (version code {})\n", result.manifest.apk->sha256, result.manifest.apk->versionCode);
  return 0;
}

int Serve(const Arguments& arguments) {
  const auto root = arguments.Option("root");
  const auto certificate = arguments.Option("cert");
  const auto key = arguments.Option("key");
  if (!arguments.positional.empty() || !root || !certificate || !key) return kUsage;
  // Blocked before the serving threads start, so they inherit the mask and only sigwait sees the signals.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  std::optional<Kelvox::DevServer::AccountStore> accounts;
  if (const auto file = arguments.Option("accounts")) accounts = Kelvox::DevServer::AccountStore::FromFile(*file);
  // Without --port the server is given port 0, so the port to announce is read back from
  // server.Port() below.
  PatchServer server(PatchServerOptions{arguments.Option("host").value_or("127.0.0.1"),
                                        Number<int>(arguments.Option("port")).value_or(0), *certificate, *key, *root,
                                        [](const RequestRecord& record) {
                                          fmt::print("{}\n", record.Summary());
                                          // stdout is normally buffered in full when it goes to a
                                          // pipe or a file; the flush lets a reader follow
                                          // requests as they come.
                                          std::fflush(stdout);
                                        },
                                        std::move(accounts)});
  fmt::print("serving https://{}:{}{}\n", server.Host(), server.Port(), PatchServer::kApiRoot);
  std::fflush(stdout);
  // Written only once the server is constructed, so a script can wait for this file and read the
  // port from it. The temporary stream closes at the end of the statement, before the wait below.
  if (const auto ready = arguments.Option("ready-file")) std::ofstream(*ready) << server.Port() << '\n';
  int signal = 0;
  // Takes a blocked signal instead of letting it kill the process, so Stop runs and the command
  // returns 0. A signal that came after the mask was set is still pending and ends the wait at
  // once.
  sigwait(&stop, &signal);
  server.Stop();
  return 0;
}

int Trust(const Arguments& arguments) {
  const auto key = arguments.Option("key");
  if (!arguments.positional.empty() || !key) return kUsage;
  // Built before the output file is opened, so a key that makes this throw does not truncate an
  // existing file.
  const std::string trust = TrustJsonOfPem(*key);
  if (const auto out = arguments.Option("out")) {
    std::ofstream file(*out, std::ios::binary | std::ios::trunc);
    file << trust;
    // The stream does not throw by itself. A failed open or write leaves it in a failed state, and
    // flushing first pushes out buffered text whose write could still fail.
    if (!file.flush()) throw std::runtime_error("Cannot write " + *out);
    return 0;
  }
  fmt::print("{}\n", trust);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  const auto arguments = Split(argc, argv);
  // Starts as kUsage, so a missing or unknown command and a failed Split reach the usage text
  // without a branch of their own.
  int status = kUsage;
  try {
    if (arguments && command == "publish") status = Publish(*arguments);
    if (arguments && command == "serve") status = Serve(*arguments);
    if (arguments && command == "trust") status = Trust(*arguments);
  } catch (const std::exception& error) {
    fmt::print(stderr, "kelvox-patchserver: {}\n", error.what());
    return kFailure;
  }
  if (status == kUsage) fmt::print(stderr, "{}", kUsageText);
  return status;
}
