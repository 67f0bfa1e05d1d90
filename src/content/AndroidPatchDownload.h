#pragma once
// The bridge to Android's download service for packs and client packages: one job per file, remembered in the
// preferences under "Tamsko.Download." + file name so that a job begun before a restart is found and waited for
// instead of fetched again, polled twice a second for a status line with a smoothed speed. Static, main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/PatchCallbacks.h"
#include "platform/android/Activity.h"
#include "platform/android/DownloadManager.h"
#include "platform/core/SecretBytes.h"
#include "platform/scene/Routine.h"

namespace Kelvox::Network {

class AndroidPatchDownload {
 public:
  static constexpr int32_t Successful = Platform::DownloadStatus::kSuccessful;
  static constexpr int32_t Failed = Platform::DownloadStatus::kFailed;
  static constexpr int64_t Mb = 1000000;
  static constexpr std::string_view KeyPrefix = "Tamsko.Download.";
  // Below the app's external files folder, which is the persistent data folder: the pack cache.
  static constexpr std::string_view DestinationFolder = "tamsko-patch/";
  static constexpr double PollSeconds = 0.5;
  static constexpr std::string_view PackTitle = "Tamsko · Descărcare resurse";
  static constexpr std::string_view ApkTitle = "Tamsko · Actualizare aplicație";
  static constexpr std::string_view PackStatus = "Se descarcă resursele…";
  static constexpr std::string_view ApkStatus = "Se descarcă aplicația Tamsko…";
  static constexpr std::string_view StatusFormat = "{0}\n{1:F1} / {2:F1} MB · {3:F1} MB/s";

  struct FileRequest {
    std::string url{};
    // Where the file must end up, in the pack cache (a pack's cache path + ".part", or a package's own path).
    std::filesystem::path path{};
    // The bearer token for the Authorization header; none for public files.
    std::optional<Platform::SecretBytes> token{};
    int64_t size = 0;
    // A client package: another title, and a finished job stays registered for the installer.
    bool apk = false;
  };

  // A job as the service reports it; all 0 for a job it does not know.
  struct JobState {
    int32_t status = 0;
    int64_t bytesSoFar = 0;
    int32_t reason = 0;
  };

  using Finished = std::function<void(bool)>;
  using JobReady = std::function<void(int64_t jobId)>;

  AndroidPatchDownload() = delete;

  // Downloads every request through the service; done(true) once all succeeded with their sizes, done(false) at
  // the first failing job (which is removed with its key). With apkReady, it gets the first job id before done
  // and the keys stay; without, every key is forgotten. No requests: done(true) at once. Progress needs a total.
  static Platform::Routine Fetch(std::vector<FileRequest> requests, int64_t installedBytes, int64_t totalBytes,
                                 PatchCallbacks::Report report, PatchCallbacks::Background background, Finished done,
                                 JobReady apkReady, PatchCallbacks::Progress progress);
  // The job that fetches the request: the stored one while it runs (or, for a finished package, while its file
  // is there), else a new one. 0, with the "could not start" warning, when the bridge or the files fail.
  static int64_t Open(Platform::DownloadManager& manager, const FileRequest& request, std::string_view key);
  static JobState Read(Platform::DownloadManager& manager, int64_t jobId);
  // Removes the package's job, if one is stored, and forgets its key. Bridge errors reach the caller.
  static void RemoveApk(std::string_view fileName);
  // A file found verified in the cache whose download is still remembered: that download has finished (its file
  // was promoted) although the fetch that began it stopped before forgetting it. Its job is removed and its key
  // forgotten; when the service cannot be reached, the key alone goes, with a warning. Nothing without a key.
  static void ForgetFinished(const std::filesystem::path& path);
  // Deletes the key and saves the preferences.
  static void Forget(std::string_view key);
  // The patch screen's background button: sends the app's task to the background.
  static void ContinueInBackground();
  // Error(AndroidBridge) without one.
  static Platform::Activity& Activity();
  // KeyPrefix + the file name of `path`.
  static std::string KeyFor(const std::filesystem::path& path);
  // The job id stored under `key`, when it holds a plain decimal number.
  static std::optional<int64_t> StoredJob(std::string_view key);

 private:
  // Removes the job stored under `key` from the service, if one is. Bridge errors reach the caller.
  static void RemoveStoredJob(std::string_view key);
};

}  // namespace Kelvox::Network
