#pragma once
// The headless Android download service: real libcurl transfers on a thread of its own into the app's external
// files folder, resumed by Range from the file's size, with Android's statuses and reasons, and a private job
// table so that a new instance over the same table is the service after a restart.
//
// Status policy: a server status of 300 or more fails the job with that status as its reason (redirects are not
// followed). A dropped link, or kStallLimit of the service's clock without a byte, pauses it (reason 1); it is
// resumed by Range after kRetryDelay, kResumeLimit times, and the next interruption fails it with 1004, as does a
// body that would pass the request's expected size (at once, before those bytes are written). A server
// that ignores the Range fails it with 1008, a full disk with 1006, any other file error with 1001 (a link or a
// FIFO at a resumed job's destination among them; a new job replaces whatever is there), TLS and
// everything else with 1000. A failed job's file is deleted. Headers stay in the table only while the job runs,
// and secret ones (credentials) never reach it: a job that had them fails with kCredentialsGone at the next start.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/android/DownloadManager.h"
#include "platform/core/MonotonicClock.h"
#include "platform/http/HttpsSettings.h"

namespace Kelvox::Platform {

struct HeadlessDownloadOptions {
  // Destinations are this folder joined with each request's sub-path.
  std::filesystem::path externalFilesFolder{};
  // The private job table.
  std::filesystem::path tableFile{};
  // Stalls and retry delays are measured on it (it must outlive the service); null: the steady clock.
  const MonotonicClock* clock = nullptr;
  HttpsSettings https{};
};

class HeadlessDownloadManager final : public DownloadManager {
 public:
  static constexpr std::chrono::seconds kStallLimit{30};
  static constexpr std::chrono::seconds kRetryDelay{5};
  static constexpr int kResumeLimit = 5;
  static constexpr std::string_view kContentUriPrefix = "content://downloads/my_downloads/";

  // Reads the table and resumes every job that had not ended.
  explicit HeadlessDownloadManager(HeadlessDownloadOptions options);
  // Stops the transfers; the table keeps them for the next instance.
  ~HeadlessDownloadManager() override;
  HeadlessDownloadManager(const HeadlessDownloadManager&) = delete;
  HeadlessDownloadManager& operator=(const HeadlessDownloadManager&) = delete;

  // Error(Argument) for a URL that is not https, a sub-path that is not confined (empty, "..", absolute, "\\",
  // NUL) or a header that is not a token name with a single-line value; Error(Io) when the table cannot be saved;
  // Error(Overflow) once the ids are used up (the jobs there are stay as they were).
  int64_t Enqueue(const DownloadRequest& request) override;
  std::optional<DownloadRow> Query(int64_t id) override;
  int Remove(std::span<const int64_t> ids) override;
  std::optional<std::string> UriForDownloadedFile(int64_t id) override;

  // Waits, at most `wallLimit` of real time, until `done` holds for the job's row (nothing when it is unknown);
  // checked at once and after every change. For tests and tools that wait on real transfers.
  bool WaitUntil(int64_t id, const std::function<bool(const std::optional<DownloadRow>&)>& done,
                 std::chrono::milliseconds wallLimit);

  const std::filesystem::path& TableFile() const;

 private:
  struct Service;
  std::unique_ptr<Service> service_;
};

}  // namespace Kelvox::Platform
