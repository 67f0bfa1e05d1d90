// kelvox-client: the headless client. Plays a scripted first session against the game server through the
// online panel of the development map, printing what the player would see; exits 0 when every step was done. With
// "-kelvo-platform=android" it patches instead, as the app on a device does, up to the first map, and logs in
// there up to the roster; with "--offline" it walks the development map by itself.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "AndroidStart.h"
#include "ClientOptions.h"
#include "OfflineStart.h"
#include "OnlineStart.h"
#include "platform/core/Log.h"
#include "platform/core/SecretBytes.h"

namespace {

constexpr const char* PasswordVariable = "KELVOX_PASSWORD";
constexpr int UsageStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  Kelvox::Client::ClientOptions options;
  if (!Kelvox::Client::ParseClientOptions(argc, argv, options)) return UsageStatus;
  // The map's diagnostics go to standard error beside the tour's transcript.
  if (options.offline) return Kelvox::Client::OfflineStart(options).Run();
  char* password = std::getenv(PasswordVariable);
  if (password == nullptr) {
    std::fprintf(stderr, "kelvox-client: set %s to the account's password.\n", PasswordVariable);
    return UsageStatus;
  }
  Kelvox::Platform::SecretBytes secret = Kelvox::Platform::SecretBytes::FromText(password);
  // The environment's copy would otherwise stay readable for the whole run.
  Kelvox::Platform::SecureWipe(std::span(reinterpret_cast<uint8_t*>(password), std::strlen(password)));
  ::unsetenv(PasswordVariable);
  // The patcher's diagnostics go to standard error beside the screen's transcript.
  if (options.android) return Kelvox::Client::AndroidStart(options).Run(std::move(secret));
  // The transcript is the program's output; diagnostics stay out of it.
  Kelvox::Platform::Log::SetEchoToStderr(false);
  return Kelvox::Client::OnlineStart(options).Run(std::move(secret));
}
