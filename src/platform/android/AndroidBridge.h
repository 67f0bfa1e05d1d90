#pragma once
// The engine's bridge to Android, in the headless Android profile ("-kelvo-platform=android"): the current
// activity, the system's download service and the keystore. On other platforms every call fails with
// Error(AndroidBridge), as a missing Java class would; while no activity is attached, so do the activity and the
// download service (the keystore is the system's, not the activity's).

#include <filesystem>
#include <memory>

#include "platform/android/Activity.h"
#include "platform/android/AndroidProfile.h"
#include "platform/android/DownloadManager.h"
#include "platform/android/KeyStore.h"
#include "platform/android/PackageManager.h"
#include "platform/core/MonotonicClock.h"
#include "platform/http/HttpsSettings.h"

namespace Kelvox::Platform {

struct AndroidBridgeOptions {
  // The platform kind is Android; otherwise the bridge refuses every call.
  bool android = false;
  AndroidProfile profile{};
  // The persistent data folder, which is also the app's external files folder.
  std::filesystem::path dataFolder{};
  const MonotonicClock* clock = nullptr;
  HttpsSettings https{};
};

class AndroidBridge {
 public:
  // The download service's private table, below the data folder.
  static constexpr std::string_view kSystemFolder = "android-system";
  static constexpr std::string_view kDownloadTable = "downloads.json";
  // The keystore's private file, beside it.
  static constexpr std::string_view kKeyStoreFile = KeyStore::kFileName;

  explicit AndroidBridge(AndroidBridgeOptions options);
  ~AndroidBridge();
  AndroidBridge(const AndroidBridge&) = delete;
  AndroidBridge& operator=(const AndroidBridge&) = delete;

  bool Available() const { return options_.android && attached_; }
  // Error(AndroidBridge) unless Available().
  Activity& CurrentActivity();
  // The system's download service; the headless one, started on first use, unless one was set.
  DownloadManager& Downloads();
  // Replaces the download service (a restart of it, or another implementation); null stops it.
  void SetDownloadManager(std::unique_ptr<DownloadManager> downloads);
  // The "AndroidKeyStore" provider. Error(AndroidBridge) off Android.
  KeyStore& Keys();

  // Device side: the activity goes away or comes back.
  void SetActivityAttached(bool attached) { attached_ = attached; }
  const AndroidBridgeOptions& Options() const { return options_; }

 private:
  void RequireActivity() const;
  AndroidBridgeOptions options_;
  PackageManager packages_;
  std::unique_ptr<DownloadManager> downloads_;
  std::unique_ptr<Activity> activity_;
  std::unique_ptr<KeyStore> keys_;
  bool attached_ = true;
};

}  // namespace Kelvox::Platform
