#include "PatchTranscript.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "Transcript.h"
#include "content/PatchBootstrap.h"

namespace Kelvox::Client {

Network::PatchScreen* PatchTranscript::Displayed(Platform::Element& root) {
  Network::PatchScreen* front = nullptr;
  for (Network::PatchScreen* screen : root.Query<Network::PatchScreen>()) {
    if (screen->Displayed()) front = screen;
  }
  return front;
}

PatchTranscript::Outcome PatchTranscript::Follow(Platform::Element& root, const Platform::SceneManager& scenes) {
  if (Network::PatchScreen* screen = Displayed(root); Print(screen)) {
    if (!screen->Primary().Displayed()) return Outcome::Patching;
    Transcript::Say(fmt::format("  [{}]", screen->Primary().Text()));
    return Outcome::NeedsPlayer;
  }
  if (scenes.ActiveScene().Name() != Network::PatchBootstrap::FirstMap) return Outcome::Patching;
  Transcript::Say(fmt::format("Map: {} is open.", scenes.ActiveScene().Name()));
  return Outcome::MapOpen;
}

bool PatchTranscript::Print(Network::PatchScreen* screen) {
  if (screen == nullptr) return false;
  if (screen->Title() != title_) {
    title_ = screen->Title();
    // A new title starts a new step, whose status is shown under it even when it did not change.
    status_.clear();
    Transcript::Say("Patch: " + title_);
  }
  if (screen->Status() == status_) return true;
  status_ = screen->Status();
  // A status of several lines (a step and its progress) keeps every line under the title.
  for (size_t begin = 0, end = 0; begin < status_.size(); begin = end + 1) {
    end = std::min(status_.find('\n', begin), status_.size());
    Transcript::Say(fmt::format("  {}", std::string_view(status_).substr(begin, end - begin)));
  }
  return true;
}

}  // namespace Kelvox::Client
