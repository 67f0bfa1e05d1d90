#pragma once
// The four callbacks through which content delivery talks to its screen: report (a status text, already
// translated), done (nothing on success, else the failure text; called once), background (whether the "continue
// in background" button may be offered) and progress (0 to 1; negative means indeterminate). Any may be empty.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Kelvox::Platform {
struct HttpResponse;
}

namespace Kelvox::Network {

struct PatchCallbacks {
  using Report = std::function<void(std::string)>;
  using Done = std::function<void(std::optional<std::string>)>;
  using Background = std::function<void(bool)>;
  using Progress = std::function<void(float)>;

  // Calls `callback` when there is one.
  template <class F, class... A>
  static void Notify(const F& callback, A&&... arguments) {
    if (callback) callback(std::forward<A>(arguments)...);
  }

  // The warning of a failure that content delivery turns into a plain result: "TAMSK_PATCH " + what + ": " +
  // the kind of the error (a file-system error counts as Io; anything else not ours is "Unknown").
  static void Warn(std::string_view what, const std::exception_ptr& error);
  static std::string_view KindOf(const std::exception_ptr& error);
  // Whether an HTTPS request succeeded; if not, the warning "TAMSK_PATCH " + what + ": " + its failure's kind.
  static bool Succeeded(const Platform::HttpResponse& response, std::string_view what);
};

}  // namespace Kelvox::Network
