#pragma once
// The client's Android mode: the engine runtime under the Android profile runs the patcher from the empty first
// scene up to the first map, at the product's frame rate on the real clock, printing what the patch screen
// shows and answering a first run's language choice in Romanian; then, on the map's online panel, it logs in as a
// player would and follows the premium pack's download up to the roster.

#include <functional>
#include <optional>
#include <string_view>

#include "ClientOptions.h"
#include "AndroidLogin.h"
#include "PatchTranscript.h"
#include "platform/core/SecretBytes.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Client {

class AndroidStart {
 public:
  static constexpr std::string_view FirstRunLanguage = "ro";

  explicit AndroidStart(const ClientOptions& options) : options_(options) {}

  // The program's exit status: 0 once the roster shows, 1 when the patcher waits for the player (a failure with
  // its retry, a client to install), when the login ends back at the front door, when a wait limit passes or
  // when the runtime cannot start.
  int Run(Platform::SecretBytes password);

 private:
  int Patch(Platform::Runtime& runtime);
  int LogIn(Platform::Runtime& runtime, Platform::SecretBytes password);
  // Frames at the product's rate on the real clock until `look` gives an exit status; none once the wait limit
  // passes.
  std::optional<int> Frames(Platform::Runtime& runtime, const std::function<std::optional<int>()>& look);
  // What the frame just run left on the patcher's UI, the language choice answered first.
  PatchTranscript::Outcome Look(const Platform::SceneManager& scenes);

  const ClientOptions& options_;
  PatchTranscript transcript_{};
  bool languageAnswered_ = false;
};

}  // namespace Kelvox::Client
