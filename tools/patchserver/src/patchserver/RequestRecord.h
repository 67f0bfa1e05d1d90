#pragma once
// One request the patch server received, with every header and its body, for tests that check what the client
// sent.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvox::PatchServer {

struct RequestRecord {
  std::string method{};
  // The target's path, as sent (below the API root for the patch API).
  std::string path{};
  std::vector<std::pair<std::string, std::string>> headers{};
  // The status the server answered with.
  int status = 0;
  // The request body as received, for tests only: it may hold a password, so nothing prints it.
  std::string body{};

  // The first header of that name, compared without ASCII case.
  std::optional<std::string> Header(std::string_view name) const;
  // The one line a log may show: method, path and status, never a header or the body.
  std::string Summary() const;
};

}  // namespace Kelvox::PatchServer
