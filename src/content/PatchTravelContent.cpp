/*
 * Answers world travel's content questions by passing each one to PatchContent; the only state
 * kept here is the registration.
 */
#include "content/PatchTravelContent.h"

#include <memory>

#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"

namespace Kelvox::Network {

void PatchTravelContent::Register() {
  // The function-local static is initialised once, so a repeated call makes no second instance and
  // the subscription stays held.
  static const Platform::Subscription registration =
      TravelContentSource::Register(std::make_shared<PatchTravelContent>());
  static_cast<void>(registration);
}

std::optional<std::string> PatchTravelContent::Text(std::string_view name) {
  const auto text = PatchContent::Load<Platform::TextAsset>(name);
  if (!text) return std::nullopt;
  // Copied out, so the caller's text does not depend on the asset staying loaded.
  return std::string(text->Text());
}

bool PatchTravelContent::PatchingEnabled() { return PatchContent::Enabled(); }

bool PatchTravelContent::WorldPackHoldsScene(std::string_view name) { return PatchContent::IsWorldScene(name); }

Platform::Subscription PatchTravelContent::ContentChanged(std::function<void()> subscriber) {
  return PatchContent::ContentChanged(std::move(subscriber));
}

}  // namespace Kelvox::Network
