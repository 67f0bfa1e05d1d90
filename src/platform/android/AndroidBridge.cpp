/*
 * Guards the way to the Android services and builds the download service and the keystore on first
 * use, both with their files in the system folder below the data folder. The activity exists from
 * construction, but is handed out only after the platform and attachment checks.
 */
#include "platform/android/AndroidBridge.h"

#include "platform/android/HeadlessDownloadManager.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

// Members initialize in declaration order, so options_ is filled before packages_ and the activity
// read its profile. The lambda asks Downloads each time, so the activity follows a replaced
// service.
AndroidBridge::AndroidBridge(AndroidBridgeOptions options)
    : options_(std::move(options)),
      packages_(options_.profile),
      activity_(std::make_unique<Activity>([this]() -> DownloadManager& { return Downloads(); }, packages_,
                                           options_.profile.sdkLevel)) {}

AndroidBridge::~AndroidBridge() = default;

void AndroidBridge::RequireActivity() const {
  if (!options_.android) throw Error(ErrorKind::AndroidBridge, "This platform has no Android activity.");
  if (!attached_) throw Error(ErrorKind::AndroidBridge, "No Android activity is attached.");
}

Activity& AndroidBridge::CurrentActivity() {
  RequireActivity();
  return *activity_;
}

DownloadManager& AndroidBridge::Downloads() {
  RequireActivity();
  if (!downloads_) {
    downloads_ = std::make_unique<HeadlessDownloadManager>(HeadlessDownloadOptions{
        options_.dataFolder, options_.dataFolder / kSystemFolder / kDownloadTable, options_.clock, options_.https});
  }
  return *downloads_;
}

KeyStore& AndroidBridge::Keys() {
  if (!options_.android) throw Error(ErrorKind::AndroidBridge, "This platform has no Android keystore.");
  if (!keys_) keys_ = std::make_unique<KeyStore>(options_.dataFolder / kSystemFolder / kKeyStoreFile);
  return *keys_;
}

void AndroidBridge::SetDownloadManager(std::unique_ptr<DownloadManager> downloads) {
  // Destroys the old service, ending references Downloads gave out; after null, the next Downloads
  // call builds a headless one.
  downloads_ = std::move(downloads);
}

}  // namespace Kelvox::Platform
