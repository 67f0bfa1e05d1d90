#pragma once
// The app's current Android activity as the stand-in offers it: its system services (the download manager and
// the package manager), and the calls that leave the app (startActivity, moveTaskToBack), which are recorded and
// never run anything.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/android/DownloadManager.h"
#include "platform/android/Intent.h"
#include "platform/android/PackageManager.h"

namespace Kelvox::Platform {

class Activity {
 public:
  Activity(std::function<DownloadManager&()> downloads, PackageManager& packages, int sdkLevel)
      : downloads_(std::move(downloads)), packages_(&packages), sdkLevel_(sdkLevel) {}

  // getSystemService("download").
  DownloadManager& Downloads() { return downloads_(); }
  PackageManager& Packages() { return *packages_; }
  // android.os.Build.VERSION.SDK_INT.
  int SdkLevel() const { return sdkLevel_; }
  // Context.getPackageName(): the app's own identifier.
  const std::string& PackageName() const { return packages_->Profile().packageName; }

  void StartActivity(const Intent& intent) { started_.push_back(intent); }
  void MoveTaskToBack(bool nonRoot) { movedToBack_.push_back(nonRoot); }

  // Journals, in call order.
  std::span<const Intent> StartedIntents() const { return started_; }
  const std::vector<bool>& MovedTaskToBack() const { return movedToBack_; }

 private:
  std::function<DownloadManager&()> downloads_;
  PackageManager* packages_;
  int sdkLevel_;
  std::vector<Intent> started_;
  std::vector<bool> movedToBack_;
};

}  // namespace Kelvox::Platform
