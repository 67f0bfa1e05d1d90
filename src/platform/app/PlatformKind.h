#pragma once
// Which platform the client believes it runs on. The Linux build is the desktop build; "-kelvo-platform=android"
// selects the headless Android profile.

namespace Kelvox::Platform {

enum class PlatformKind { Desktop, Android };

}  // namespace Kelvox::Platform
