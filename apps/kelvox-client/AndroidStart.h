#pragma once
// The client's Android mode: the engine runtime under the Android profile runs the patcher from the empty first
// scene up to the first map, at the product's frame rate on the real clock, printing what the patch screen
// shows and answering a first run's language choice in Romanian.

#include <string_view>

#include "ClientOptions.h"
#include "PatchTranscript.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Client {

class AndroidStart {
 public:
  static constexpr std::string_view FirstRunLanguage = "ro";

  explicit AndroidStart(const ClientOptions& options) : options_(options) {}

  // The program's exit status: 0 once the first map is open, 1 when the patcher waits for the player (a failure
  // with its retry, a client to install), when the wait limit passes or when the runtime cannot start.
  int Run();

 private:
  int Patch(Platform::Runtime& runtime);
  // What the frame just run left on the patcher's UI, the language choice answered first.
  PatchTranscript::Outcome Look(const Platform::SceneManager& scenes);

  const ClientOptions& options_;
  PatchTranscript transcript_{};
  bool languageAnswered_ = false;
};

}  // namespace Kelvox::Client
