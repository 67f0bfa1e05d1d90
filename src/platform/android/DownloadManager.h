#pragma once
// The Android download service as the client sees it (getSystemService("download")): jobs that fetch one URL
// into the app's external files folder, survive the app and report Android's status and reason codes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SecretBytes.h"

namespace Kelvox::Platform {

// DownloadManager.STATUS_*.
namespace DownloadStatus {
constexpr int kPending = 1;
constexpr int kRunning = 2;
constexpr int kPaused = 4;
constexpr int kSuccessful = 8;
constexpr int kFailed = 16;
}  // namespace DownloadStatus

// DownloadManager.PAUSED_* and ERROR_*; a failed job whose server answered 300 or more has that HTTP status as
// its reason instead.
namespace DownloadReason {
constexpr int kNone = 0;
constexpr int kWaitingToRetry = 1;
constexpr int kUnknown = 1000;
constexpr int kFileError = 1001;
constexpr int kHttpDataError = 1004;
constexpr int kInsufficientSpace = 1006;
constexpr int kCannotResume = 1008;
// Not Android's: a job begun before a restart whose request carried credentials, which are kept in memory only.
constexpr int kCredentialsGone = 1010;
}  // namespace DownloadReason

// Request.setNotificationVisibility values.
namespace DownloadVisibility {
constexpr int kVisible = 0;
constexpr int kVisibleNotifyCompleted = 1;
constexpr int kHidden = 2;
}  // namespace DownloadVisibility

struct DownloadHeader {
  std::string name{};
  // May be a bearer token: held in wiped memory.
  SecretBytes value{};
};

// DownloadManager.Request: Uri.parse(url), setTitle, setNotificationVisibility,
// setDestinationInExternalFilesDir(activity, null, subPath), addRequestHeader.
struct DownloadRequest {
  std::string url{};
  std::string title{};
  int notificationVisibility = DownloadVisibility::kVisible;
  std::string destinationSubPath{};
  std::vector<DownloadHeader> headers{};
  // Not Android's: the file's size when the caller knows it (-1: unknown). A transfer that would pass it fails
  // the job at once, before the extra bytes reach the file.
  int64_t expectedBytes = -1;

  void AddRequestHeader(std::string name, std::string_view value) {
    headers.push_back(DownloadHeader{std::move(name), SecretBytes::FromText(value)});
  }
};

// One row of DownloadManager.query with setFilterById.
struct DownloadRow {
  int64_t id = 0;
  int status = 0;
  int reason = DownloadReason::kNone;
  int64_t bytesSoFar = 0;
  // -1 until the server has said.
  int64_t totalBytes = -1;
  std::string title{};
  int notificationVisibility = DownloadVisibility::kVisible;
  // Where the file is written: the external files folder joined with the request's sub-path.
  std::filesystem::path localPath{};
};

class DownloadManager {
 public:
  virtual ~DownloadManager() = default;
  // The new job's id (1 and up, never reused).
  virtual int64_t Enqueue(const DownloadRequest& request) = 0;
  // Nothing for an id the service does not know (never had, or removed).
  virtual std::optional<DownloadRow> Query(int64_t id) = 0;
  // Stops and forgets the jobs and deletes their files; returns how many it knew.
  virtual int Remove(std::span<const int64_t> ids) = 0;
  // A content URI for a successful job's file; nothing otherwise.
  virtual std::optional<std::string> UriForDownloadedFile(int64_t id) = 0;
};

}  // namespace Kelvox::Platform
