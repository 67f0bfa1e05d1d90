#pragma once
// A height field over a square of the ground: resolution × resolution samples spread evenly over size.x by
// size.z, starting at its object's position (terrains are not turned or scaled). Sample (i, j) lies at local
// (i / (resolution − 1) × size.x, j / (resolution − 1) × size.z) and holds a height in units of size.y, so the
// local height is sample × size.y. Heights between samples are bilinear; points outside take the nearest edge.

#include <vector>

#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

class Terrain : public Collider {
 public:
  static constexpr int kBlockCells = 8;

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
  bool Covers(Vec3 world) const { return Covers(world, Object().Position()); }
  // The same for a caller that already holds the object's position.
  bool Covers(Vec3 world, Vec3 origin) const {
    const Vec3 local = world - origin;
    return local.x >= 0 && local.x <= size_.x && local.z >= 0 && local.z <= size_.z;
  }

  // Whether the height field is drawn; collision does not depend on it.
  bool DrawHeightmap() const { return drawHeightmap_; }
  void SetDrawHeightmap(bool draw) { drawHeightmap_ = draw; }

  Bounds WorldBounds() const override;
  std::optional<Entry> Cast(const Ray& ray, float maxDistance) const override;
  // The sphere marches in steps of half a cell or half its radius, whichever is shorter, over blocks whose ground
  // stays below it at once; a touch then is found to a hundredth. A graze shallower than about a hundredth that
  // begins and ends between two steps can be passed by.
  std::optional<Entry> Sweep(const Ray& ray, float radius, float maxDistance) const override;

 private:
  float SampleLocal(float x, float z) const;
  // Sample (i, j) in local height units.
  float Sample(int i, int j) const;
  Vec3 NormalAt(float x, float z) const;
  // The highest local height of the blocks under a local rectangle: an upper bound of the ground there.
  float HighestIn(float x0, float z0, float x1, float z1) const;
  // How high the ground reaches into a sphere of the given local centre: the highest h(q) + √(r² − |q − c|²) over
  // the points q of the ground found under it (−∞ when none lies under it), with the best point.
  float Reach(Vec3 centre, float radius, Vec3& contact) const;

  int resolution_;
  Vec3 size_;
  std::vector<float> heights_;
  float samplesPerUnitX_ = 1;
  float samplesPerUnitZ_ = 1;
  float lowest_ = 0;
  float highest_ = 0;
  int blocksPerSide_ = 1;
  std::vector<float> blockHighest_;  // per square of kBlockCells × kBlockCells cells, for skipping clear ground
  bool drawHeightmap_ = true;
};

}  // namespace Kelvox::Platform
