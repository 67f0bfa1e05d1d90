#pragma once
// What a custom mesh generator writes into: vertex and index lists per draw, kept as the element's MeshCapture so
// tests can read what would have been drawn.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/assets/Texture.h"
#include "platform/core/Color.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

class Element;

struct UiVertex {
  // The depth of a vertex drawn in the element's plane, in front of nothing else.
  static constexpr float NearZ = 0;
  Vec3 position{};  // panel units in the element's own space; z is the depth
  Color tint = Color::White();
  Vec2 uv{};
  bool operator==(const UiVertex&) const = default;
};

struct MeshDraw {
  std::vector<UiVertex> vertices{};
  std::vector<uint16_t> indices{};
  // Null for an untextured draw.
  AssetRef<Texture> texture{};
};

struct MeshCapture {
  std::vector<MeshDraw> draws{};
  // Counts the generations, so a test sees that a repaint happened even when the mesh did not change.
  uint64_t generation = 0;
};

class MeshWriter {
 public:
  MeshWriter(Element& target, MeshCapture& capture) : target_(&target), capture_(&capture) {}

  Element& Target() const { return *target_; }
  // Error(Argument) for a triangle list that is not whole or an index past the vertices.
  void Allocate(std::span<const UiVertex> vertices, std::span<const uint16_t> indices,
                AssetRef<Texture> texture = {});

 private:
  Element* target_;
  MeshCapture* capture_;
};

}  // namespace Kelvox::Platform
