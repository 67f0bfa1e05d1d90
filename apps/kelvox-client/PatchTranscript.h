#pragma once
// Follows the patch screens on the patcher's UI root frame by frame and prints what a player reads on the one
// displayed (the patcher's own, or one the online panel shows over the map): the title and the status line
// whenever either changes, and the button it offers when the player has to act. It also tells when the
// patching is over: the first map open with every screen hidden.

#include <string>

#include "content/PatchScreen.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Element.h"

namespace Kelvox::Client {

class PatchTranscript {
 public:
  enum class Outcome {
    Patching,
    // The first map is the active scene and no patch screen shows.
    MapOpen,
    // The screen offers its main button (a retry, an installer): nothing goes on until the player presses it.
    NeedsPlayer,
  };

  // The screen in front: the last displayed one under `root`, or null.
  static Network::PatchScreen* Displayed(Platform::Element& root);

  // One look, after a frame.
  Outcome Follow(Platform::Element& root, const Platform::SceneManager& scenes);
  // Prints what changed on `screen` since the last look; false when no screen shows.
  bool Print(Network::PatchScreen* screen);

 private:
  std::string title_{};
  std::string status_{};
};

}  // namespace Kelvox::Client
