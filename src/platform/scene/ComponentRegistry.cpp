/*
 * Keeps the table that maps a component's type name to the reader that builds it. Register and For
 * both go through Readers(), which fills in the engine's types on its first call, so neither
 * depends on a set-up call or on the initialisation order of other files.
 */
#include "platform/scene/ComponentRegistry.h"

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/assets/JsonRecord.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/NamedRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvox::Platform {

namespace {

// The one process-wide table, holding the engine's own component types from the start.
NamedRegistry<ComponentRegistry::Reader>& Readers() {
  static NamedRegistry<ComponentRegistry::Reader> table;
  // A function-local static is initialised once, and other threads wait for it. The engine's names
  // are therefore in place before a caller gets the table, and a later Register of "Camera"
  // replaces the engine's reader instead of being overwritten by it.
  static const bool filled = [] {
    table.Set("AudioSource", ComponentRegistry::ReaderOf<AudioSource>());
    table.Set("AudioListener", ComponentRegistry::ReaderOf<AudioListener>());
    table.Set("Camera", ComponentRegistry::ReaderOf<Camera>());
    table.Set("Animator", ComponentRegistry::ReaderOf<Animator>());
    table.Set("MeshFilter", ComponentRegistry::ReaderOf<MeshFilter>());
    table.Set("MeshRenderer", ComponentRegistry::ReaderOf<MeshRenderer>());
    table.Set("BoxCollider", ComponentRegistry::ReaderOf<BoxCollider>());
    table.Set("CapsuleCollider", ComponentRegistry::ReaderOf<CapsuleCollider>());
    table.Set("ClipPlayer", ComponentRegistry::ReaderOf<ClipPlayer>());
    return true;
  }();
  static_cast<void>(filled);
  return table;
}

}  // namespace

void ComponentRegistry::Register(std::string type, Reader reader) { Readers().Set(std::move(type), std::move(reader)); }

ComponentRegistry::Reader ComponentRegistry::For(std::string_view type) { return Readers().Find(type); }

}  // namespace Kelvox::Platform
