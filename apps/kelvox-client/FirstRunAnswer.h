#pragma once
// Answers the first-run language choice as a player would, by clicks on its overlay: a language, then the
// button that confirms it.

#include <string_view>

#include "platform/ui/Element.h"

namespace Kelvox::Client {

class FirstRunAnswer {
 public:
  FirstRunAnswer() = delete;

  // When the overlay is under `root`: chooses the language `code`, confirms it, prints the two captions pressed
  // and returns true. Error(Argument) when the overlay has no button for that language.
  static bool AnswerIfShown(Platform::Element& root, std::string_view code);
};

}  // namespace Kelvox::Client
