#pragma once
// The Android mode past the first map: the map's online panel is the front door; this types the login and the
// password into it and presses "CONECTARE" as a player would, then prints what the panel's patch screen shows
// while the premium pack is fetched, when that pack is mounted, and the roster once it is shown.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ClientOptions.h"
#include "PatchTranscript.h"
#include "platform/core/SecretBytes.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Runtime.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Network {
class OnlinePanel;
}
namespace Kelvox::Platform {
class UiDriver;
}

namespace Kelvox::Client {

class AndroidLogin {
 public:
  enum class Outcome {
    Waiting,
    // The roster shows, the premium pack mounted before it.
    AtRoster,
    // Back at the login with a status, or the roster shown without the premium pack.
    Stopped,
  };

  AndroidLogin(const ClientOptions& options, Platform::SecretBytes password);
  ~AndroidLogin();
  AndroidLogin(const AndroidLogin&) = delete;
  AndroidLogin& operator=(const AndroidLogin&) = delete;

  // One look after a frame: logs in once the panel's front door is there, then follows the login.
  Outcome Look(Platform::Element& patcherRoot);

 private:
  using Update = Network::OnlineSession::Update;

  bool LogIn();
  Outcome Follow(Platform::Element& patcherRoot);
  void Handled(const Update& update);
  std::string Status() const;

  const ClientOptions& options_;
  Platform::SecretBytes password_;
  Network::OnlinePanel* panel_ = nullptr;
  std::unique_ptr<Platform::UiDriver> ui_;
  Platform::Subscription handled_;
  PatchTranscript screens_{};
  std::optional<Update> roster_{};
  bool pressed_ = false;
  bool overlayShown_ = false;
};

}  // namespace Kelvox::Client
