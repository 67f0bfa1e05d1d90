#include "platform/physics/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/Error.h"
#include "platform/physics/SweepGeometry.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

namespace {

bool PositiveFinite(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

Terrain::Terrain(int resolution, Vec3 size, std::vector<float> heights)
    : resolution_(resolution), size_(size), heights_(std::move(heights)) {
  if (resolution < 2 || !PositiveFinite(size.x) || !PositiveFinite(size.y) || !PositiveFinite(size.z)) {
    throw Error(ErrorKind::Argument, "A terrain needs a resolution of at least 2 and a positive size");
  }
  const auto count = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
  if (heights_.size() != count || !std::ranges::all_of(heights_, [](float h) { return std::isfinite(h); })) {
    throw Error(ErrorKind::Argument, "A terrain needs resolution × resolution finite heights");
  }
  samplesPerUnitX_ = static_cast<float>(resolution - 1) / size_.x;
  samplesPerUnitZ_ = static_cast<float>(resolution - 1) / size_.z;
  const auto [low, high] = std::ranges::minmax(heights_);
  lowest_ = low * size_.y;
  highest_ = high * size_.y;
  const int cells = resolution - 1;
  blocksPerSide_ = (cells + kBlockCells - 1) / kBlockCells;
  blockHighest_.assign(static_cast<size_t>(blocksPerSide_) * static_cast<size_t>(blocksPerSide_),
                       -std::numeric_limits<float>::infinity());
  for (int j = 0; j < resolution; ++j) {
    for (int i = 0; i < resolution; ++i) {
      const float h = heights_[static_cast<size_t>(j) * static_cast<size_t>(resolution) + static_cast<size_t>(i)];
      // A sample on a block border belongs to both blocks.
      for (const int bz : {std::min(j / kBlockCells, blocksPerSide_ - 1), std::max(j - 1, 0) / kBlockCells}) {
        for (const int bx : {std::min(i / kBlockCells, blocksPerSide_ - 1), std::max(i - 1, 0) / kBlockCells}) {
          float& block = blockHighest_[static_cast<size_t>(bz) * static_cast<size_t>(blocksPerSide_) +
                                       static_cast<size_t>(bx)];
          block = std::max(block, h * size_.y);
        }
      }
    }
  }
}

Terrain::Cell Terrain::CellAt(float x, float z) const {
  const float last = static_cast<float>(resolution_ - 1);
  const float u = std::isfinite(x) ? std::clamp(x * samplesPerUnitX_, 0.0f, last) : 0.0f;
  const float v = std::isfinite(z) ? std::clamp(z * samplesPerUnitZ_, 0.0f, last) : 0.0f;
  const int i = std::min(static_cast<int>(u), resolution_ - 2);
  const int j = std::min(static_cast<int>(v), resolution_ - 2);
  const size_t row = static_cast<size_t>(j) * static_cast<size_t>(resolution_);
  const float* near = heights_.data() + row + static_cast<size_t>(i);
  return Cell{near, near + resolution_, u - static_cast<float>(i), v - static_cast<float>(j)};
}

float Terrain::SampleLocal(float x, float z) const {
  const Cell cell = CellAt(x, z);
  const float h0 = cell.near[0] + (cell.near[1] - cell.near[0]) * cell.fu;
  const float h1 = cell.far[0] + (cell.far[1] - cell.far[0]) * cell.fu;
  return (h0 + (h1 - h0) * cell.fv) * size_.y;
}

float Terrain::SampleLocalSlope(float x, float z, float& slopeX, float& slopeZ) const {
  const Cell cell = CellAt(x, z);
  const float nearRise = cell.near[1] - cell.near[0];
  const float farRise = cell.far[1] - cell.far[0];
  const float h0 = cell.near[0] + nearRise * cell.fu;
  const float h1 = cell.far[0] + farRise * cell.fu;
  const bool overX = x >= 0 && x <= size_.x;
  const bool overZ = z >= 0 && z <= size_.z;
  slopeX = overX ? (nearRise + (farRise - nearRise) * cell.fv) * size_.y * samplesPerUnitX_ : 0;
  slopeZ = overZ ? (h1 - h0) * size_.y * samplesPerUnitZ_ : 0;
  return (h0 + (h1 - h0) * cell.fv) * size_.y;
}

float Terrain::HighestIn(float x0, float z0, float x1, float z1) const {
  const float perBlockX = samplesPerUnitX_ / kBlockCells;
  const float perBlockZ = samplesPerUnitZ_ / kBlockCells;
  const auto block = [this](float at) {
    return static_cast<int>(std::clamp(std::floor(at), 0.0f, static_cast<float>(blocksPerSide_ - 1)));
  };
  const int bx0 = block(x0 * perBlockX), bx1 = block(x1 * perBlockX);
  const int bz0 = block(z0 * perBlockZ), bz1 = block(z1 * perBlockZ);
  float highest = -std::numeric_limits<float>::infinity();
  for (int bz = bz0; bz <= bz1; ++bz) {
    const float* row = blockHighest_.data() + static_cast<size_t>(bz) * static_cast<size_t>(blocksPerSide_);
    for (int bx = bx0; bx <= bx1; ++bx) highest = std::max(highest, row[bx]);
  }
  return highest;
}

float Terrain::Reach(Vec3 centre, float radius, Vec3& contact) const {
  float best = -std::numeric_limits<float>::infinity();
  const float radius2 = radius * radius;
  const auto consider = [&](float x, float z) {
    x = std::clamp(x, 0.0f, size_.x);
    z = std::clamp(z, 0.0f, size_.z);
    const float dx = x - centre.x;
    const float dz = z - centre.z;
    const float d2 = dx * dx + dz * dz;
    if (!(d2 <= radius2)) return;
    const float h = SampleLocal(x, z);
    const float reach = h + std::sqrt(radius2 - d2);
    if (reach > best) {
      best = reach;
      contact = {x, h, z};
    }
  };
  consider(centre.x, centre.z);
  // On a plane of slope g a sphere touches at r·g / √(1 + |g|²) from its centre; taking the slope at the last
  // estimate walks to the tangent point of a curved cell.
  float x = std::clamp(centre.x, 0.0f, size_.x);
  float z = std::clamp(centre.z, 0.0f, size_.z);
  for (int round = 0; round < 4; ++round) {
    float slopeX = 0, slopeZ = 0;
    SampleLocalSlope(x, z, slopeX, slopeZ);
    const float scale = radius / std::sqrt(1 + slopeX * slopeX + slopeZ * slopeZ);
    x = centre.x + slopeX * scale;
    z = centre.z + slopeZ * scale;
    consider(x, z);
  }
  // A ring guards against a tangent point the walk does not settle on, such as a ridge between two cells.
  constexpr float kRing = 0.7071f;
  for (const auto& [rx, rz] : {std::pair{1.0f, 0.0f}, {kRing, kRing}, {0.0f, 1.0f}, {-kRing, kRing}, {-1.0f, 0.0f},
                              {-kRing, -kRing}, {0.0f, -1.0f}, {kRing, -kRing}}) {
    consider(centre.x + rx * radius * 0.75f, centre.z + rz * radius * 0.75f);
  }
  return best;
}

float Terrain::SampleHeight(Vec3 world) const {
  const Vec3 origin = Object().Position();
  return SampleLocal(world.x - origin.x, world.z - origin.z);
}

bool Terrain::Covers(Vec3 world) const {
  const Vec3 local = world - Object().Position();
  return local.x >= 0 && local.x <= size_.x && local.z >= 0 && local.z <= size_.z;
}

Bounds Terrain::WorldBounds() const {
  const Vec3 origin = Object().Position();
  return Bounds::MinMax(origin + Vec3{0, lowest_, 0}, origin + Vec3{size_.x, highest_, size_.z});
}

Vec3 Terrain::NormalAt(float x, float z) const {
  const float dx = size_.x / static_cast<float>(resolution_ - 1);
  const float dz = size_.z / static_cast<float>(resolution_ - 1);
  const float sx = SampleLocal(x + dx, z) - SampleLocal(x - dx, z);
  const float sz = SampleLocal(x, z + dz) - SampleLocal(x, z - dz);
  return Vec3{-sx / (2 * dx), 1, -sz / (2 * dz)}.Normalized();
}

std::optional<Collider::Entry> Terrain::Cast(const Ray& ray, float maxDistance) const {
  // Clip the ray to the field's box, then march at half a sample and refine the crossing by bisection.
  const Bounds box = WorldBounds();
  const auto span = SweepGeometry::ClipToBox(ray.origin, ray.direction, box.Min(), box.Max(), maxDistance);
  if (!span) return std::nullopt;
  const float enter = span->enter;
  const float leave = span->leave;
  const Vec3 base = Object().Position();
  const auto above = [&](float t) {
    const Vec3 p = ray.GetPoint(t) - base;
    return p.y - SampleLocal(p.x, p.z);
  };
  if (above(enter) <= 0) return std::nullopt;  // starts under the ground
  const float step = std::min(size_.x, size_.z) / static_cast<float>(resolution_ - 1) / 2;
  const double length = static_cast<double>(leave) - static_cast<double>(enter);
  const auto steps = static_cast<int64_t>(std::min(std::ceil(length / step), 1e6)) + 1;
  float previous = enter;
  for (int64_t k = 1; k <= steps; ++k) {
    const float at = k == steps ? leave : enter + static_cast<float>(k) * step;
    if (above(at) <= 0) {
      float a = previous;
      float b = at;
      for (int n = 0; n < 24; ++n) {
        const float mid = (a + b) / 2;
        (above(mid) > 0 ? a : b) = mid;
      }
      const Vec3 p = ray.GetPoint(b) - base;
      return Entry{b, NormalAt(p.x, p.z)};
    }
    previous = at;
  }
  return std::nullopt;
}

std::optional<Collider::Entry> Terrain::Sweep(const Ray& ray, float radius, float maxDistance) const {
  Bounds box = WorldBounds();
  box.Expand(2 * radius);
  const auto span = SweepGeometry::ClipToBox(ray.origin, ray.direction, box.Min(), box.Max(), maxDistance);
  if (!span) return std::nullopt;
  const Vec3 base = Object().Position();
  Vec3 contact{};
  // At or above zero the ground reaches into the sphere.
  const auto depth = [&](float t) {
    const Vec3 centre = ray.GetPoint(t) - base;
    return Reach(centre, radius, contact) - centre.y;
  };
  if (depth(0) >= 0) return std::nullopt;  // starts touching or under the ground

  const float cellSide = std::min(size_.x, size_.z) / static_cast<float>(resolution_ - 1);
  const float blockSide = cellSide * kBlockCells;
  const float fine = std::max(std::min(cellSide, radius) / 2, (span->leave - span->enter) * 1e-6f);
  float t = span->enter;
  while (t < span->leave) {
    // Over blocks whose highest ground stays below the sphere, move on by as much as keeps it clear.
    const Vec3 centre = ray.GetPoint(t) - base;
    const float reach = radius + blockSide;
    const float clearance = centre.y - radius -
                            HighestIn(centre.x - reach, centre.z - reach, centre.x + reach, centre.z + reach);
    if (clearance > 0) {
      const float skip = ray.direction.y < 0 ? std::min(blockSide, clearance / -ray.direction.y) : blockSide;
      if (skip > fine) {
        t = std::min(t + skip, span->leave);
        continue;
      }
    }
    const float next = std::min(t + fine, span->leave);
    if (depth(next) >= 0) {
      float clear = t;
      float touching = next;
      for (int n = 0; n < 24; ++n) {
        const float mid = (clear + touching) / 2;
        (depth(mid) >= 0 ? touching : clear) = mid;
      }
      depth(touching);
      const Vec3 normal = (ray.GetPoint(touching) - base - contact).Normalized();
      return Entry{touching, normal == Vec3::Zero() ? NormalAt(contact.x, contact.z) : normal};
    }
    t = next;
  }
  return std::nullopt;
}

}  // namespace Kelvox::Platform
