#pragma once
// The device and package the headless Android profile pretends to be: the app's identity and installed version
// code, the SDK level, and whether the user let the app install packages. Set through the runtime's options.

#include <cstdint>
#include <string>

namespace Kelvox::Platform {

struct AndroidProfile {
  std::string packageName = "ro.tamsko.kelvox";
  int64_t installedVersionCode = 1;
  int sdkLevel = 34;
  bool canRequestPackageInstalls = false;
};

}  // namespace Kelvox::Platform
