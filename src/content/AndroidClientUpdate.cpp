/*
 * Brings a newer package of the app to the device and opens Android's installer for it. Required
 * compares versions, Fetch downloads and verifies the package and reports a download job id, and
 * OpenInstaller takes that id. An id of 0 means failure throughout. The name of the package in
 * progress is kept in the preferences, so CleanPending can remove it in a later run. The installed
 * version is read once and then shared by later calls.
 */
#include "content/AndroidClientUpdate.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "content/AndroidPatchDownload.h"
#include "content/CallOnce.h"
#include "content/GameText.h"
#include "content/HashTask.h"
#include "content/PatchContent.h"
#include "platform/android/Intent.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

namespace fs = std::filesystem;
using Platform::Error;
using Platform::ErrorKind;
using Platform::Routine;

constexpr std::string_view kVerifying = "Se verifică aplicația descărcată…";
constexpr std::string_view kAllowInstalls =
    "Permite instalarea aplicațiilor pentru Tamsko, apoi revino și apasă «Instalează».";
constexpr std::string_view kFileUnavailable =
    "Fișierul actualizării este indisponibil. Repornește jocul pentru a-l verifica.";
constexpr std::string_view kConfirmInAndroid = "Confirmă actualizarea în Android și apasă «Deschide» după instalare.";
constexpr std::string_view kInstallerFailed = "Android nu a putut porni instalatorul. Încearcă din nou.";
constexpr std::string_view kPackageScheme = "package:";

// 0 until the installed version code has been read.
int64_t installedVersion = 0;

Platform::Preferences& Preferences() { return Platform::Runtime::Current().Get<Platform::Preferences>(); }

// The name comes from the content hash, so the same package always maps to the same file and a
// different one never reuses it by version number alone.
std::string FileNameOf(const AndroidClientUpdate::Release& release) {
  return fmt::format("{}{}", release.sha256, AndroidClientUpdate::ApkExtension);
}

// Guards a name read back from the preferences before it becomes part of a path to delete. The
// exact length is checked first, so the prefix passed to ValidHash is a full hash and nothing can
// stand between it and the extension.
bool IsPackageFileName(std::string_view name) {
  return name.size() == PatchContent::HashLength + AndroidClientUpdate::ApkExtension.size() &&
         name.ends_with(AndroidClientUpdate::ApkExtension) &&
         PatchContent::ValidHash(name.substr(0, PatchContent::HashLength));
}

// The kinds of failure that cleanup logs and tolerates; CleanPending rethrows other Error kinds.
bool IsCleanupError(const Error& error) {
  return error.Kind() == ErrorKind::AndroidBridge || error.Kind() == ErrorKind::Io ||
         error.Kind() == ErrorKind::AccessDenied;
}

using PackageHash = HashTask<bool>;

// Each path that returns normally calls ready once, with the job id or with 0; exceptions are left
// to Fetch. The reference parameters stay valid because Fetch holds the objects in its own frame
// while it awaits this routine.
Routine FetchSteps(const std::string& patchAddress, const AndroidClientUpdate::Release& release,
                   const PatchCallbacks::Report& report, const PatchCallbacks::Background& background,
                   CallOnce<int64_t>& ready, const PatchCallbacks::Progress& progress) {
  if (!AndroidClientUpdate::Valid(release)) throw Error(ErrorKind::Argument, "The client package record is not valid.");
  const std::string fileName = FileNameOf(release);
  fs::path path;
  if (!PatchContent::CacheOperation([&] {
        path = PatchContent::CacheRoot() / fileName;
        fs::create_directories(path.parent_path());
      })) {
    ready(0);
    co_return;
  }
  // An earlier package goes first, unless it has this same name. The new name is then saved before
  // the download begins, so a run that is cut short still leaves a record to clean up from.
  AndroidClientUpdate::CleanPending(fileName);
  Preferences().SetString(AndroidClientUpdate::PendingApk, fileName);
  Preferences().Save();

  std::vector<AndroidPatchDownload::FileRequest> requests;
  requests.push_back(
      AndroidPatchDownload::FileRequest{fmt::format("{}{}{}", patchAddress, PatchContent::PublicFolder, fileName), path,
                                        std::nullopt, release.bytes, true});
  bool fetched = false;
  int64_t jobId = 0;
  // Both callbacks write to locals of this coroutine, whose frame lives on while it is suspended
  // in the await below.
  AndroidPatchDownload::Finished fetchDone = [&fetched](bool succeeded) { fetched = succeeded; };
  AndroidPatchDownload::JobReady jobReady = [&jobId](int64_t id) { jobId = id; };
  co_await AndroidPatchDownload::Fetch(std::move(requests), 0, release.bytes, report, background, std::move(fetchDone),
                                       std::move(jobReady), progress);
  // Success without a job id is no use, since the installer is opened through that id.
  if (!fetched || jobId == 0) {
    ready(0);
    co_return;
  }

  PatchCallbacks::Notify(report, GameText::T(kVerifying));
  // The task gets its own copies of path and release. Its callback publishes the bytes hashed so
  // far for the loop below and gives a stop request the chance to end the hashing by an exception.
  PackageHash hashing([path, release](PackageHash::Shared& shared) {
    return PatchContent::ValidFile(path, release.sha256, release.bytes, [&shared](int64_t hashed) {
      shared.ThrowIfStopped();
      shared.Store(hashed);
    });
  });
  PatchCallbacks::Notify(progress, 0.0f);
  while (!hashing.Ended()) {
    co_await Platform::NextFrame{};
    // Valid has already required at least one byte, so the division is defined; 50 of 200 bytes
    // hashed reports 0.25.
    PatchCallbacks::Notify(
        progress, static_cast<float>(static_cast<double>(hashing.Bytes()) / static_cast<double>(release.bytes)));
  }
  if (!hashing.Succeeded()) PatchCallbacks::Warn("APK verification failed", hashing.Exception());
  // The result is read only after the task succeeded, and the package is opened for inspection
  // only once its size and hash match the release.
  if (hashing.Succeeded() && hashing.Result() &&
      AndroidClientUpdate::MatchesInstalledPackage(path, release.versionCode)) {
    PatchCallbacks::Notify(progress, 1.0f);
    ready(jobId);
    co_return;
  }
  // Nothing is kept here, so the package that just failed verification is removed too, along with
  // its record.
  AndroidClientUpdate::CleanPending(std::nullopt);
  ready(0);
}

}  // namespace

bool AndroidClientUpdate::Valid(const Release& release) {
  return release.versionCode >= 1 && release.versionCode <= MaxVersionCode && release.bytes >= 1 &&
         release.bytes <= MaxBytes && PatchContent::ValidHash(release.sha256);
}

// The wide value is cached and the range is checked on each call. On Android a long version code
// carries a major part in its upper 32 bits, so a major part of 1 gives at least 4294967296 and
// throws instead of being cut to a small number.
int32_t AndroidClientUpdate::InstalledVersion() {
  if (installedVersion == 0) {
    Platform::Activity& activity = AndroidPatchDownload::Activity();
    installedVersion = Version(activity.Packages().GetPackageInfo(activity.PackageName(), 0));
  }
  if (installedVersion > std::numeric_limits<int32_t>::max() ||
      installedVersion < std::numeric_limits<int32_t>::min()) {
    throw Error(ErrorKind::Overflow,
                fmt::format("The installed version code {} is not a 32-bit number.", installedVersion));
  }
  return static_cast<int32_t>(installedVersion);
}

// The version is read last, so without a release or with patching disabled no package query is
// made. Installed 41 against release 42 needs the update; 42 against 42 does not.
bool AndroidClientUpdate::Required(const std::optional<Release>& release) {
  if (!release || !PatchContent::Enabled()) return false;
  return InstalledVersion() < release->versionCode;
}

Routine AndroidClientUpdate::Fetch(std::string patchAddress, Release release, PatchCallbacks::Report report,
                                   PatchCallbacks::Background background, Ready ready,
                                   PatchCallbacks::Progress progress) {
  CallOnce<int64_t> finish(std::move(ready));
  std::exception_ptr unexpected;
  try {
    co_await FetchSteps(patchAddress, release, report, background, finish, progress);
  } catch (...) {
    unexpected = std::current_exception();
  }
  // Even an invalid release record, which FetchSteps answers by throwing, ends as a warning and a
  // reported 0, so the caller is not left waiting.
  if (unexpected) {
    PatchCallbacks::Warn("APK update failed", unexpected);
    finish(0);
  }
}

// Returns the text to show the player, whichever way it goes. A bridge error becomes a message;
// other errors reach the caller.
std::string AndroidClientUpdate::OpenInstaller(int64_t jobId) {
  try {
    Platform::Activity& activity = AndroidPatchDownload::Activity();
    // Without the permission this opens the system's settings page for this app and stops there,
    // so the installer needs a second call once the player has allowed it.
    if (Sdk() >= InstallPermissionSdk && !activity.Packages().CanRequestPackageInstalls()) {
      activity.StartActivity(Platform::Intent{std::string(Platform::Intent::kActionManageUnknownAppSources),
                                              fmt::format("{}{}", kPackageScheme, activity.PackageName()),
                                              {},
                                              0});
      return GameText::T(kAllowInstalls);
    }
    const std::optional<std::string> file = activity.Downloads().UriForDownloadedFile(jobId);
    if (!file) return GameText::T(kFileUnavailable);
    Platform::Intent view{std::string(Platform::Intent::kActionView), {}, {}, 0};
    view.SetDataAndType(*file, std::string(ApkMime));
    // The installer is another app and can read the downloaded file's URI only with this grant.
    view.AddFlags(Platform::Intent::kFlagGrantReadUriPermission);
    activity.StartActivity(view);
    return GameText::T(kConfirmInAndroid);
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::AndroidBridge) throw;
    Platform::Log::Warning(fmt::format("TAMSK_PATCH APK installer: {}", error.TypeName()));
    return GameText::T(kInstallerFailed);
  }
}

// Does nothing when no name is recorded, when the recorded name is the one to keep, or when it
// does not look like a package name.
void AndroidClientUpdate::CleanPending(std::optional<std::string_view> keep) {
  const std::optional<std::string> pending = Preferences().GetString(PendingApk);
  if (!pending || (keep && *pending == *keep) || !IsPackageFileName(*pending)) return;
  try {
    AndroidPatchDownload::RemoveApk(*pending);
    std::error_code code;
    const fs::path file = PatchContent::CacheRoot() / *pending;
    // A file that is already gone sets no error code, so it counts as removed. A real error is
    // thrown to share the handler below.
    fs::remove(file, code);
    if (code) throw fs::filesystem_error("delete", file, code);
    // The record is erased last: if a step above throws, it stays and a later call tries again.
    Preferences().DeleteKey(PendingApk);
    Preferences().Save();
  } catch (const Error& error) {
    if (!IsCleanupError(error)) throw;
    Platform::Log::Warning(fmt::format("TAMSK_PATCH APK cleanup: {}", error.TypeName()));
  } catch (const fs::filesystem_error&) {
    Platform::Log::Warning(fmt::format("TAMSK_PATCH APK cleanup: {}", Platform::KindName(ErrorKind::Io)));
  }
}

// The archive must carry this app's package name and exactly the announced version, not just a
// newer one. An unreadable archive or a bridge error counts as no match.
bool AndroidClientUpdate::MatchesInstalledPackage(const fs::path& package, int32_t versionCode) {
  try {
    Platform::Activity& activity = AndroidPatchDownload::Activity();
    const std::optional<Platform::PackageInfo> archive = activity.Packages().GetPackageArchiveInfo(package, 0);
    return archive && archive->packageName == activity.PackageName() && Version(*archive) == versionCode;
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::AndroidBridge) throw;
    return false;
  }
}

int AndroidClientUpdate::Sdk() { return AndroidPatchDownload::Activity().SdkLevel(); }

// Below LongVersionSdk the platform has no long version code, so the older 32-bit field is used.
int64_t AndroidClientUpdate::Version(const Platform::PackageInfo& info) {
  return Sdk() < LongVersionSdk ? info.versionCode : info.longVersionCode;
}

void AndroidClientUpdate::ResetForTests() { installedVersion = 0; }

}  // namespace Kelvox::Network
