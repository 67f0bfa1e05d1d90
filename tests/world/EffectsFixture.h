#pragma once
// The world fixture with what the effect tests build in code: templates, meshes, textures and renderers.

#include <memory>
#include <string>

#include "platform/assets/Template.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "world/WorldFixture.h"

namespace Kelvox::World::Testing {

class EffectsFixture : public WorldFixture {
 protected:
  template <class T, class... A>
  static Platform::AssetRef<T> Made(A&&... arguments) {
    return Platform::AssetRef<T>(std::make_shared<T>(std::forward<A>(arguments)...));
  }
  // A template of one empty object.
  static Platform::AssetRef<Platform::Template> Named(std::string name) {
    Platform::Template::Node node;
    node.name = std::move(name);
    return Made<Platform::Template>(std::move(node));
  }
  // A flat square of side 2 × half, lying in x and z.
  static Platform::AssetRef<Platform::Mesh> Square(float half = 0.5f) {
    return Made<Platform::Mesh>(
        std::vector<Platform::Vec3>{{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}},
        std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
  }
  static Platform::AssetRef<Platform::Texture2D> Picture() { return Made<Platform::Texture2D>(4, 4); }

  // A child of `parent` with a mesh filter and a mesh renderer.
  Platform::MeshRenderer& Drawn(Platform::SceneObject& parent, const char* name) {
    Platform::SceneObject& object = Scenes().ActiveScene().CreateObject(name, &parent);
    object.AddComponent<Platform::MeshFilter>();
    return object.AddComponent<Platform::MeshRenderer>();
  }
};

}  // namespace Kelvox::World::Testing
