#pragma once
// An android.content.Intent as the stand-in records it: action, data URI, MIME type and flags.

#include <string>
#include <string_view>

namespace Kelvox::Platform {

struct Intent {
  static constexpr std::string_view kActionView = "android.intent.action.VIEW";
  static constexpr std::string_view kActionManageUnknownAppSources = "android.settings.MANAGE_UNKNOWN_APP_SOURCES";
  static constexpr int kFlagGrantReadUriPermission = 1;

  std::string action{};
  std::string data{};
  std::string type{};
  int flags = 0;

  void SetDataAndType(std::string uri, std::string mimeType) {
    data = std::move(uri);
    type = std::move(mimeType);
  }
  void AddFlags(int more) { flags |= more; }
  bool operator==(const Intent&) const = default;
};

}  // namespace Kelvox::Platform
