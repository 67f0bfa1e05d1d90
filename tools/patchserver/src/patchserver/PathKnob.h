#pragma once
// How the patch server misbehaves for one path below its API root, so that tests drive every failure the client
// must handle from a real server. The default knob serves the file as it is, with Range.

#include <cstdint>
#include <optional>
#include <string>

namespace Kelvox::PatchServer {

struct PathKnob {
  // Answer with this status (and `body`, empty when unset) instead of serving; a 3xx also sends `location`.
  int status = 0;
  // Serve these bytes instead of the file (with status 0 they are shaped like a file: Range and the knobs below).
  // On "authorize" they replace the permit and on "premium/" the file, served without any access check.
  std::optional<std::string> body{};
  std::string location{};
  // The served bytes end `missingBytes` early, or go on with `extraBytes` of filler.
  int64_t missingBytes = 0;
  int64_t extraBytes = 0;
  // The body goes in chunks without a Content-Length, so its end is known only when it comes.
  bool unannounced = false;
  // One byte in the middle is changed: same size, another hash.
  bool wrongContent = false;
  // Answer a Range request with 200 and the whole body.
  bool ignoreRange = false;
  // Each response stops after this many body bytes until PatchServer::Release for the path.
  std::optional<int64_t> holdAfterBytes{};
  // The connection closes after this many body bytes, with the full length already announced.
  std::optional<int64_t> dropAfterBytes{};
  // How many responses drop; -1: every one.
  int dropResponses = -1;
};

}  // namespace Kelvox::PatchServer
