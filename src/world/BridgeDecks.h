#pragma once
// The walkable bridge surfaces of a map, built from the layout "BridgeHeights/" + map name: one up-facing mesh per
// surface and one deck object per placement (a mesh collider on layer 2, which casts skip by default, under the
// map's node). Decks are placed once and do not move, so their world bounds are kept as a pre-filter.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/core/Bounds.h"
#include "platform/core/Vec3.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {
class SceneObject;
}

namespace Kelvox::World {

class BridgeDecks {
 public:
  static constexpr std::string_view AssetPrefix = "BridgeHeights/";
  static constexpr std::string_view MeshSuffix = " original walkable surface";
  static constexpr std::string_view DeckPrefix = "Bridge deck · ";
  static constexpr int DeckLayer = 2;

  struct Surface {
    std::string name;
    std::vector<float> vertices;
  };
  struct Placement {
    int surface = 0;
    float x = 0, y = 0, z = 0;
    float yaw = 0, pitch = 0, roll = 0;
  };

  // Null when the content has no layout for the map, or the layout is not valid JSON of that shape.
  static std::unique_ptr<BridgeDecks> Load(std::string_view mapName, Platform::SceneObject& parent);
  // From a layout already read.
  BridgeDecks(std::string_view mapName, const std::vector<Surface>& surfaces,
              const std::vector<Placement>& placements, Platform::SceneObject& parent);

  // The highest deck under the point's x and z.
  bool TryGetHeight(Platform::Vec3 point, float& height) const;
  // Releases the meshes; the deck objects go with the map.
  void Dispose();

  const std::vector<Platform::AssetRef<Platform::Mesh>>& Meshes() const { return meshes_; }
  size_t DeckCount() const { return decks_.size(); }

 private:
  struct Deck {
    Platform::Ref<Platform::MeshCollider> collider;
    Platform::Bounds bounds;
  };
  std::vector<Platform::AssetRef<Platform::Mesh>> meshes_;
  std::vector<Deck> decks_;
};

}  // namespace Kelvox::World
