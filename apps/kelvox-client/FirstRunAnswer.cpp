/*
 * Looks for the language overlay under the given root and, if it is there, clicks the language's
 * button and then the confirming one. It returns false without touching anything when the overlay
 * is absent, so a caller can ask again every frame.
 */
#include "FirstRunAnswer.h"

#include <fmt/format.h>

#include <string>

#include "Transcript.h"
#include "content/FirstLanguageScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Client {

using Network::FirstLanguageScreen;

bool FirstRunAnswer::AnswerIfShown(Platform::Element& root, std::string_view code) {
  if (root.Find(FirstLanguageScreen::OverlayName) == nullptr) return false;
  Platform::UiDriver driver(root);
  // The button's name is the shared prefix followed directly by the code.
  const std::string language = fmt::format("{}{}", FirstLanguageScreen::ButtonPrefix, code);
  const std::string chosen = driver.Get<Platform::Button>(language).Text();
  driver.Click(language);
  // The confirm button speaks the chosen language, so its caption is read after the choice.
  const std::string confirmed = driver.Get<Platform::Button>(FirstLanguageScreen::ContinueName).Text();
  driver.Click(FirstLanguageScreen::ContinueName);
  Transcript::Say(fmt::format("First run: chose \"{}\", pressed \"{}\".", chosen, confirmed));
  return true;
}

}  // namespace Kelvox::Client
