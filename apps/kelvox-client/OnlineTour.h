#pragma once
// The client's default mode: the development map in the touch layout with the online panel, played as a player
// would through the panel's own screens (log in, choose empire 1, create "Wanderer" in slot 0, start it), then
// the world itself: W held for a second walks the player (every position the world uploads is printed), a
// greeting goes out through the session, the touch menu's "Schimbă personajul" goes back to the character
// selection, and the way back to the login. Every update the panel handles is printed as it is handled, and
// each press prints the button's text and the status it left. Time moves 1/60 s a frame on a manual clock;
// waits for the server step frames of no time, bounded in real time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ClientOptions.h"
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

class OnlineTour {
 public:
  static constexpr uint8_t Slot = 0;
  static constexpr const char* CharacterName = "Wanderer";
  static constexpr const char* Greeting = "Salut!";
  static constexpr double FrameSeconds = 1.0 / 60;
  static constexpr int WalkFrames = 60;
  static constexpr std::string_view ChangeCharacterButton = "touch-open-changecharacter";

  OnlineTour(Platform::Runtime& runtime, const ClientOptions& options, Platform::SecretBytes password);
  ~OnlineTour();

  // 0 when every step was done; 1 when one was not (its line has been printed).
  int Run();

 private:
  using Update = Network::OnlineSession::Update;
  struct Stopped {};

  void Open();
  void LogIn();
  void ChooseCharacter();
  void Enter();
  void Walk();
  void Leave();

  void Handled(const Update& update);
  // Steps frames of no time until `done`, a failure (which stops), or the wait limit (which stops too).
  void Await(const std::function<bool()>& done);
  void Frames(double seconds);
  // Presses the named button and prints what it said and the status after it.
  void Press(std::string_view name, std::string_view prefix = {});
  std::string ButtonText(std::string_view name);
  std::string StatusText();
  [[noreturn]] void Fail(const std::string& line);

  Platform::Runtime& runtime_;
  const ClientOptions& options_;
  Platform::SecretBytes password_;
  Network::OnlinePanel* panel_ = nullptr;
  Platform::Subscription uploads_;
  uint32_t ownVid_ = 0;
  std::unique_ptr<Platform::UiDriver> ui_;
  Platform::Subscription handled_;
  std::optional<Update> roster_;
  bool failed_ = false;
  bool initialApplied_ = false;
  bool greeted_ = false;
  bool restingSent_ = false;
  bool backAtRoster_ = false;
};

}  // namespace Kelvox::Client
