/*
 * Downloads packs and client packages through Android's download service and remembers each job id
 * in the preferences, so that a later run can pick the job up. Fetch runs FetchSteps, which opens
 * one job per request and then polls them all until one fails or all are done. Open chooses
 * between a stored job and Enqueue, which writes the new id under the file's key. Read turns the
 * service's row into the state that both Open and the polling judge. A job has to leave the
 * service before its key is forgotten, because the key is the only record of its id.
 */
#include "content/AndroidPatchDownload.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "content/CallOnce.h"
#include "content/GameText.h"
#include "content/PatchContent.h"
#include "platform/android/AndroidBridge.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/culture/FormatComposite.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

namespace fs = std::filesystem;
using Platform::Error;
using Platform::ErrorKind;
using Platform::Routine;

constexpr std::string_view kAuthorization = "Authorization";
constexpr std::string_view kBearer = "Bearer ";
constexpr double kOldSpeedWeight = 0.6;
constexpr double kNewSpeedWeight = 0.4;

Platform::Preferences& Preferences() { return Platform::Runtime::Current().Get<Platform::Preferences>(); }
double Now() { return Platform::Runtime::Current().Get<Platform::FrameTime>().Realtime(); }

// Rethrows the error to learn its type. Open turns the kinds listed here into id 0; other errors
// travel on to Fetch, which ends with done(false) too but reports them as unexpected.
bool CouldNotStart(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& failure) {
    const ErrorKind kind = failure.Kind();
    return kind == ErrorKind::AndroidBridge || kind == ErrorKind::Io || kind == ErrorKind::AccessDenied ||
           kind == ErrorKind::Argument;
  } catch (const fs::filesystem_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

// "Bearer " + token, straight into wiped memory.
Platform::SecretBytes BearerOf(const Platform::SecretBytes& token) {
  Platform::SecretBytes value(kBearer.size() + token.Size());
  std::memcpy(value.Data().data(), kBearer.data(), kBearer.size());
  // An empty token is skipped because memcpy must not be given a null pointer, even for zero
  // bytes.
  if (!token.Empty()) std::memcpy(value.Data().data() + kBearer.size(), token.Data().data(), token.Size());
  return value;
}

// The service writes below the external files folder, which is the persistent data folder, so a request must
// end up directly in the pack cache for its sub-path to land where the checks read it.
void RequireCachePath(const fs::path& path) {
  // The job's sub-path is built from the file name alone, so a file in a nested folder would land
  // elsewhere than request.path; it is refused before anything is deleted. The comparison works on
  // the path text and does not touch the disk.
  if (path.parent_path().lexically_normal() != PatchContent::CacheRoot().lexically_normal() || !path.has_filename()) {
    throw Error(ErrorKind::Argument, "A download must end up in the pack cache.");
  }
}

int64_t Enqueue(Platform::DownloadManager& manager, const AndroidPatchDownload::FileRequest& request,
                std::string_view key) {
  RequireCachePath(request.path);
  std::error_code code;
  // Clears what an earlier attempt left at the destination. A file that does not exist is no error
  // here; a real failure is thrown as filesystem_error, which makes Open return 0.
  fs::remove(request.path, code);
  if (code) throw fs::filesystem_error("delete", request.path, code);
  Platform::DownloadRequest job;
  job.url = request.url;
  job.title = GameText::T(request.apk ? AndroidPatchDownload::ApkTitle : AndroidPatchDownload::PackTitle);
  job.notificationVisibility = Platform::DownloadVisibility::kVisible;
  job.destinationSubPath =
      fmt::format("{}{}", AndroidPatchDownload::DestinationFolder, request.path.filename().string());
  job.expectedBytes = request.size;
  if (request.token)
    job.headers.push_back(Platform::DownloadHeader{std::string(kAuthorization), BearerOf(*request.token)});
  const int64_t id = manager.Enqueue(job);
  Platform::Log::Info(fmt::format("TAMSK_PATCH Android download queued id={}", id));
  // Saved at once, so that the id survives if the app is killed while the service goes on
  // downloading. This also overwrites the id of a job that Open has given up.
  Preferences().SetString(key, std::to_string(id));
  Preferences().Save();
  return id;
}

// What one round of polling found. The fields failing and failure mean something only when failed
// is set, and bytes then covers just the jobs before the failing one. allDone starts true, which
// is sound because FetchSteps returns early when there are no requests.
struct Poll {
  bool failed = false;
  bool allDone = true;
  size_t failing = 0;
  AndroidPatchDownload::JobState failure{};
  int64_t bytes = 0;
};

// Status 0 is a job the service no longer knows, so one that vanishes during polling ends the
// fetch. Sizes must match exactly: with size 1000, a running job at 1001 bytes fails, and so does
// a successful one at 999.
bool JobFailed(const AndroidPatchDownload::JobState& job, int64_t size) {
  return job.status == 0 || job.status == AndroidPatchDownload::Failed || job.bytesSoFar > size ||
         (job.status == AndroidPatchDownload::Successful && job.bytesSoFar != size);
}

// Jobs after the first failing one are not looked at.
Poll PollJobs(Platform::DownloadManager& manager, const std::vector<AndroidPatchDownload::FileRequest>& requests,
              const std::vector<int64_t>& ids) {
  Poll poll;
  for (size_t i = 0; i < requests.size(); ++i) {
    const AndroidPatchDownload::JobState job = AndroidPatchDownload::Read(manager, ids[i]);
    if (JobFailed(job, requests[i].size)) {
      poll.failed = true;
      poll.failing = i;
      poll.failure = job;
      return poll;
    }
    poll.bytes += job.bytesSoFar;
    poll.allDone = poll.allDone && job.status == AndroidPatchDownload::Successful;
  }
  return poll;
}

// The smoothed download speed in megabytes per second, from the polls so far.
class Speed {
 public:
  explicit Speed(double now) : last_(now) {}

  double Update(int64_t bytes, double now) {
    // The first poll with bytes only sets the baseline, so that bytes from before a restart do not
    // count as speed. The clock check also keeps the division from a zero interval.
    if (now > last_ && previous_ != 0) {
      const double rate = static_cast<double>(std::max<int64_t>(0, bytes - previous_)) / (now - last_) /
                          static_cast<double>(AndroidPatchDownload::Mb);
      // The first rate is taken as it is, later ones are blended in. With 5,000,000 bytes and then
      // 6,000,000 half a second later the speed is 2 MB/s; a next rate of 4 gives 2 * 0.6 + 4 *
      // 0.4 = 2.8.
      speed_ = speed_ == 0 ? rate : speed_ * kOldSpeedWeight + rate * kNewSpeedWeight;
    }
    previous_ = bytes;
    last_ = now;
    return speed_;
  }

 private:
  int64_t previous_ = 0;
  double last_;
  double speed_ = 0;
};

// The callbacks of one Fetch, which lives longer than every step that uses them.
struct FetchCallbacks {
  const PatchCallbacks::Report* report = nullptr;
  const PatchCallbacks::Background* background = nullptr;
  CallOnce<bool>* finish = nullptr;
  const AndroidPatchDownload::JobReady* apkReady = nullptr;
  const PatchCallbacks::Progress* progress = nullptr;
};

void ShowProgress(const FetchCallbacks& callbacks, int64_t bytes, int64_t total) {
  if (*callbacks.progress && total > 0) (*callbacks.progress)(static_cast<float>(static_cast<double>(bytes) / total));
}

// Removes only the failing job and its key. Other jobs of the same fetch keep theirs, so a later
// Fetch finds them through Open.
void Fail(const FetchCallbacks& callbacks, Platform::DownloadManager& manager, const Poll& poll, int64_t id,
          const std::string& key) {
  PatchCallbacks::Notify(*callbacks.background, false);
  const int64_t ids[] = {id};
  manager.Remove(ids);
  AndroidPatchDownload::Forget(key);
  Platform::Log::Warning(
      fmt::format("TAMSK_PATCH Android download failed status={} reason={}", poll.failure.status, poll.failure.reason));
  (*callbacks.finish)(false);
}

// The background and progress callbacks come first, then the package's job id, and finish last.
// ids is not empty here, since FetchSteps has already dealt with an empty request list.
void Succeed(const FetchCallbacks& callbacks, const std::vector<int64_t>& ids, const std::vector<std::string>& keys) {
  PatchCallbacks::Notify(*callbacks.background, false);
  PatchCallbacks::Notify(*callbacks.progress, 1.0f);
  if (*callbacks.apkReady) {
    (*callbacks.apkReady)(ids.front());
  } else {
    for (const std::string& key : keys) AndroidPatchDownload::Forget(key);
  }
  (*callbacks.finish)(true);
}

Routine FetchSteps(const std::vector<AndroidPatchDownload::FileRequest>& requests, int64_t installed, int64_t total,
                   FetchCallbacks callbacks) {
  if (requests.empty()) {
    (*callbacks.finish)(true);
    co_return;
  }
  Platform::DownloadManager* manager = nullptr;
  try {
    manager = &AndroidPatchDownload::Activity().Downloads();
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::AndroidBridge) throw;
    Platform::Log::Warning(fmt::format("TAMSK_PATCH Android download could not start: {}", error.TypeName()));
  }
  if (manager == nullptr) {
    (*callbacks.finish)(false);
    co_return;
  }
  // keys and ids run parallel to requests: the index of a failing job in Poll selects its id and
  // key.
  std::vector<std::string> keys;
  std::vector<int64_t> ids;
  for (const AndroidPatchDownload::FileRequest& request : requests) {
    keys.push_back(AndroidPatchDownload::KeyFor(request.path));
    ids.push_back(AndroidPatchDownload::Open(*manager, request, keys.back()));
    // Jobs opened before this one stay in the service and in the preferences, ready for the next
    // attempt. The background callback has not been told true yet, so there is nothing to take
    // back.
    if (ids.back() == 0) {
      (*callbacks.finish)(false);
      co_return;
    }
  }

  PatchCallbacks::Notify(*callbacks.background, true);
  ShowProgress(callbacks, installed, total);
  Speed speed(Now());
  const std::string status =
      GameText::T(*callbacks.apkReady ? AndroidPatchDownload::ApkStatus : AndroidPatchDownload::PackStatus);
  for (;;) {
    // The manager is asked again each time: a restart of the service replaces it.
    manager = &AndroidPatchDownload::Activity().Downloads();
    // Polling comes before the first wait, so jobs that finished while the app was away complete
    // without a delay.
    const Poll poll = PollJobs(*manager, requests, ids);
    if (poll.failed) {
      Fail(callbacks, *manager, poll, ids[poll.failing], keys[poll.failing]);
      co_return;
    }
    if (poll.allDone) {
      Succeed(callbacks, ids, keys);
      co_return;
    }
    const double megabytesPerSecond = speed.Update(poll.bytes, Now());
    const double mb = static_cast<double>(AndroidPatchDownload::Mb);
    PatchCallbacks::Notify(*callbacks.report,
                           Platform::FormatComposite(GameText::Culture(), AndroidPatchDownload::StatusFormat,
                                                     {status, static_cast<double>(poll.bytes + installed) / mb,
                                                      static_cast<double>(total) / mb, megabytesPerSecond}));
    // poll.bytes counts only this fetch's jobs, so total must include the installed bytes. With 30
    // MB installed, 20 MB fetched and a total of 100 MB, progress is 0.5.
    ShowProgress(callbacks, poll.bytes + installed, total);
    co_await Platform::WaitRealtime{AndroidPatchDownload::PollSeconds};
  }
}

}  // namespace

Routine AndroidPatchDownload::Fetch(std::vector<FileRequest> requests, int64_t installedBytes, int64_t totalBytes,
                                    PatchCallbacks::Report report, PatchCallbacks::Background background, Finished done,
                                    JobReady apkReady, PatchCallbacks::Progress progress) {
  // The parameters and finish live in this coroutine's frame, so the pointers and references given
  // to FetchSteps stay valid across its waits.
  CallOnce<bool> finish(std::move(done));
  std::exception_ptr unexpected;
  try {
    co_await FetchSteps(requests, installedBytes, totalBytes,
                        FetchCallbacks{&report, &background, &finish, &apkReady, &progress});
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (unexpected) {
    PatchCallbacks::Warn("Android download failed", unexpected);
    PatchCallbacks::Notify(background, false);
    // Does nothing if done has already been called, for example when done(true) itself threw:
    // CallOnce marks itself called before it runs the callback.
    finish(false);
  }
}

int64_t AndroidPatchDownload::Open(Platform::DownloadManager& manager, const FileRequest& request,
                                   std::string_view key) {
  try {
    // Status 0 falls through to Enqueue without a Remove, as the service has no such job. Any
    // status other than 0, Successful and Failed counts as still under way, and its job is kept.
    if (const std::optional<int64_t> stored = StoredJob(key)) {
      const JobState job = Read(manager, *stored);
      const int64_t ids[] = {*stored};
      if (job.status == Successful) {
        // A finished package is reused while its file is there. A finished pack job is still stored only when
        // its file failed the cache check that runs first, so it is fetched again.
        std::error_code code;
        // An error while checking for the file counts as a missing file, so the package is
        // downloaded again.
        if (request.apk && fs::exists(request.path, code)) return *stored;
        manager.Remove(ids);
      } else if (job.status == Failed) {
        manager.Remove(ids);
      } else if (job.status != 0) {
        return *stored;
      }
    }
    return Enqueue(manager, request, key);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!CouldNotStart(error)) throw;
    PatchCallbacks::Warn("Android download could not start", error);
    return 0;
  }
}

// A job without a row gives status 0, which is none of Android's own status values. Open answers
// it with a new job, JobFailed with a failure.
AndroidPatchDownload::JobState AndroidPatchDownload::Read(Platform::DownloadManager& manager, int64_t jobId) {
  const std::optional<Platform::DownloadRow> row = manager.Query(jobId);
  if (!row) return {};
  return JobState{row->status, row->bytesSoFar, row->reason};
}

void AndroidPatchDownload::RemoveApk(std::string_view fileName) {
  const std::string key = fmt::format("{}{}", KeyPrefix, fileName);
  // The job goes first: if the bridge throws, the key is still there for another try.
  RemoveStoredJob(key);
  Forget(key);
}

void AndroidPatchDownload::ForgetFinished(const fs::path& path) {
  const std::string key = KeyFor(path);
  // Without a key the bridge is not touched at all.
  if (!Preferences().HasKey(key)) return;
  try {
    RemoveStoredJob(key);
  } catch (const Error& error) {
    // Errors of another kind leave before Forget, so the key is kept.
    if (error.Kind() != ErrorKind::AndroidBridge) throw;
    PatchCallbacks::Warn("finished download not removed", std::current_exception());
  }
  Forget(key);
}

void AndroidPatchDownload::RemoveStoredJob(std::string_view key) {
  if (const std::optional<int64_t> stored = StoredJob(key)) {
    const int64_t ids[] = {*stored};
    Activity().Downloads().Remove(ids);
  }
}

void AndroidPatchDownload::Forget(std::string_view key) {
  Preferences().DeleteKey(key);
  Preferences().Save();
}

void AndroidPatchDownload::ContinueInBackground() {
  try {
    // With true, Android moves the task back even when this activity is not its root.
    Activity().MoveTaskToBack(true);
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::AndroidBridge) throw;
    Platform::Log::Warning(fmt::format("TAMSK_PATCH background: {}", error.TypeName()));
  }
}

Platform::Activity& AndroidPatchDownload::Activity() {
  return Platform::Runtime::Current().Get<Platform::AndroidBridge>().CurrentActivity();
}

std::string AndroidPatchDownload::KeyFor(const fs::path& path) {
  return fmt::format("{}{}", KeyPrefix, path.filename().string());
}

std::optional<int64_t> AndroidPatchDownload::StoredJob(std::string_view key) {
  const std::optional<std::string> text = Preferences().GetString(key);
  // The digit check refuses signs and spaces; from_chars alone would accept "-5".
  if (!text || text->empty() || !std::ranges::all_of(*text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t id = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), id);
  // A number too large for int64_t, such as "99999999999999999999", is refused here. The caller
  // then sees no stored job.
  if (failure != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return id;
}

}  // namespace Kelvox::Network
