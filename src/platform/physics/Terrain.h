#pragma once
// A height field over a square of the ground: resolution × resolution samples spread evenly over size.x by
// size.z, starting at its object's position (terrains are not turned or scaled). Sample (i, j) lies at local
// (i / (resolution − 1) × size.x, j / (resolution − 1) × size.z) and holds a height in units of size.y, so the
// local height is sample × size.y. Heights between samples are bilinear; points outside take the nearest edge.

#include <vector>

#include "platform/physics/Collider.h"

namespace Kelvox::Platform {

class Terrain : public Collider {
 public:
  // Error(Argument) for a resolution below 2, a size that is not positive and finite, or heights that are not
  // resolution × resolution finite values (row after row, row = z sample).
  Terrain(int resolution, Vec3 size, std::vector<float> heights);

  bool IsTerrain() const override { return true; }
  int Resolution() const { return resolution_; }
  Vec3 Size() const { return size_; }

  // Height relative to the object at the world point's x and z; 0 for a point that is not finite.
  float SampleHeight(Vec3 world) const;
  // The same at a point given relative to the object, for callers that already hold its position.
  float SampleLocalHeight(float x, float z) const { return SampleLocal(x, z); }
  // Whether the world point's x and z lie over the field (edges included).
  bool Covers(Vec3 world) const;

  // Whether the height field is drawn; collision does not depend on it.
  bool DrawHeightmap() const { return drawHeightmap_; }
  void SetDrawHeightmap(bool draw) { drawHeightmap_ = draw; }

  Bounds WorldBounds() const override;
  std::optional<Entry> Cast(const Ray& ray, float maxDistance) const override;

 private:
  float SampleLocal(float x, float z) const;
  Vec3 NormalAt(float x, float z) const;

  int resolution_;
  Vec3 size_;
  std::vector<float> heights_;
  float samplesPerUnitX_ = 1;
  float samplesPerUnitZ_ = 1;
  float lowest_ = 0;
  float highest_ = 0;
  bool drawHeightmap_ = true;
};

}  // namespace Kelvox::Platform
