/*
 * Keeps one table from tag to loader, which Register and For both reach through Loaders(), so the
 * platform's own types are present before the first lookup or registration.
 */
#include "platform/assets/AssetLoaders.h"

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimatorController.h"
#include "platform/assets/JsonRecord.h"
#include "platform/assets/Template.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/NamedRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace Kelvox::Platform {

namespace {

// The one process-wide table, holding the platform's own stored types from the start.
NamedRegistry<AssetLoaders::Loader>& Loaders() {
  // Built on first use, so a registration made during static initialization already finds a live
  // table.
  static NamedRegistry<AssetLoaders::Loader> table;
  // The language runs this initializer once, even when threads race to the first call. It finishes
  // before Register can touch the table, so a custom loader replaces a platform one and not the
  // reverse.
  static const bool filled = [] {
    table.Set(std::string(AudioClip::kTag), AssetLoaders::LoaderOf<AudioClip>());
    table.Set(std::string(AnimationClip::kTag), AssetLoaders::LoaderOf<AnimationClip>());
    table.Set(std::string(AnimatorController::kTag), AssetLoaders::LoaderOf<AnimatorController>());
    table.Set(std::string(Template::kTag), AssetLoaders::LoaderOf<Template>());
    table.Set(std::string(Mesh::kTag), AssetLoaders::LoaderOf<Mesh>());
    table.Set(std::string(Material::kTag), AssetLoaders::LoaderOf<Material>());
    return true;
  }();
  static_cast<void>(filled);
  return table;
}

}  // namespace

void AssetLoaders::Register(std::string tag, Loader loader) { Loaders().Set(std::move(tag), std::move(loader)); }

AssetLoaders::Loader AssetLoaders::For(std::string_view tag) { return Loaders().Find(tag); }

}  // namespace Kelvox::Platform
