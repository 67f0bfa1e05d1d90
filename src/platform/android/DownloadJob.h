#pragma once
// One job of the headless download service, as its table keeps it: the request, where it stands and what the
// service needs to resume it.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/android/DownloadManager.h"
#include "platform/text/IgnoreCase.h"

namespace Kelvox::Platform {

// Headers that carry credentials. The service keeps them in memory only, never in its table.
inline bool IsSecretHeader(std::string_view name) {
  return Text::EqualsIgnoreCaseOrdinal(name, "Authorization") ||
         Text::EqualsIgnoreCaseOrdinal(name, "Proxy-Authorization") || Text::EqualsIgnoreCaseOrdinal(name, "Cookie");
}

struct DownloadJob {
  int64_t id = 0;
  std::string url{};
  std::string title{};
  int notificationVisibility = DownloadVisibility::kVisible;
  std::string subPath{};
  // Kept only while the job runs; wiped and dropped when it ends. Secret ones are never in the table.
  std::vector<DownloadHeader> headers{};
  // The request had secret headers, which a new instance of the service never has: such a job cannot go on
  // after a restart.
  bool heldSecrets = false;
  int status = DownloadStatus::kPending;
  int reason = DownloadReason::kNone;
  int64_t bytesSoFar = 0;
  int64_t totalBytes = -1;
  // The size the request gave, -1 when it gave none; the file never grows past it.
  int64_t expectedBytes = -1;
  // Dropped links and stalls so far; each one is resumed until there are too many.
  int interruptions = 0;
  // A transfer has begun writing the file, so later ones resume from its size instead of starting over.
  bool started = false;
  // When a paused job is tried again, on the service's clock; not kept across restarts.
  std::chrono::nanoseconds retryAt{};

  bool Ended() const { return status == DownloadStatus::kSuccessful || status == DownloadStatus::kFailed; }
};

}  // namespace Kelvox::Platform
