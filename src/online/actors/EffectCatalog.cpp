/*
 * Reads a JSON asset lazily: a content change only clears `loaded_`, and the next Get, Present or
 * Generation runs Load.
 */
#include "online/actors/EffectCatalog.h"

#include <fmt/format.h>

#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Log.h"

namespace Kelvox::Network {

EffectCatalog::EffectCatalog(std::string_view name)
    : name_(name), changed_(PatchContent::ContentChanged([this] { loaded_ = false; })) {}

const nlohmann::json& EffectCatalog::Get() {
  if (!loaded_) Load();
  return value_;
}

bool EffectCatalog::Present() {
  Get();
  return present_;
}

// Marks and counts the load before anything can fail, so a missing asset is not retried and users
// still drop what they derived from the old value.
void EffectCatalog::Load() {
  loaded_ = true;
  ++generation_;
  present_ = false;
  value_ = nlohmann::json::object();
  const Platform::AssetRef<Platform::TextAsset> text = PatchContent::Load<Platform::TextAsset>(name_);
  if (!text) return;
  // With exceptions off, a syntax error comes back as a discarded value.
  nlohmann::json parsed = nlohmann::json::parse(text->Text(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    Platform::Log::Warning(fmt::format("Effect catalog {} is not a JSON object; no effects are shown.", name_));
    return;
  }
  value_ = std::move(parsed);
  present_ = true;
}

}  // namespace Kelvox::Network
