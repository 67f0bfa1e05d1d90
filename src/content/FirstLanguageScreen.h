#pragma once
// The full-screen overlay on which a first run chooses its language: one button per language, each choice
// showing the headline and the confirm text in that language. Confirming stores the choice through GameText,
// removes the overlay and runs the finished action once.

#include <functional>
#include <string_view>

#include "platform/ui/Element.h"

namespace Kelvox::Network {

class FirstLanguageScreen {
 public:
  static constexpr std::string_view OverlayName = "first-language-screen";
  static constexpr std::string_view ContinueName = "language-continue";
  // Followed by the language code.
  static constexpr std::string_view ButtonPrefix = "language-";

  FirstLanguageScreen() = delete;

  // Adds the overlay to `root` and returns it; the overlay owns everything it needs until it is removed.
  static Platform::Element& Show(Platform::Element& root, std::function<void()> finished);
};

}  // namespace Kelvox::Network
