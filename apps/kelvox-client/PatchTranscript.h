#pragma once
// Follows the patcher's own patch screen frame by frame and prints what a player reads on it: the title and the
// status line whenever either changes while the screen shows, and the button it offers when the player has to
// act. It also tells when the patching is over: the first map open with the screen hidden.

#include <string>

#include "content/PatchScreen.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Client {

class PatchTranscript {
 public:
  enum class Outcome {
    Patching,
    // The first map is the active scene and the patch screen is hidden.
    MapOpen,
    // The screen offers its main button (a retry, an installer): nothing goes on until the player presses it.
    NeedsPlayer,
  };

  // One look, after a frame.
  Outcome Follow(Network::PatchScreen& screen, const Platform::SceneManager& scenes);

 private:
  void PrintChanges(const Network::PatchScreen& screen);

  std::string title_{};
  std::string status_{};
};

}  // namespace Kelvox::Client
