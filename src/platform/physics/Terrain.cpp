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

float Terrain::SampleLocal(float x, float z) const {
  const float last = static_cast<float>(resolution_ - 1);
  const float u = std::isfinite(x) ? std::clamp(x * samplesPerUnitX_, 0.0f, last) : 0.0f;
  const float v = std::isfinite(z) ? std::clamp(z * samplesPerUnitZ_, 0.0f, last) : 0.0f;
  const int i = std::min(static_cast<int>(u), resolution_ - 2);
  const int j = std::min(static_cast<int>(v), resolution_ - 2);
  const float fu = u - static_cast<float>(i);
  const float fv = v - static_cast<float>(j);
  const size_t row = static_cast<size_t>(j) * static_cast<size_t>(resolution_);
  const float* near = heights_.data() + row + static_cast<size_t>(i);
  const float* far = near + resolution_;
  const float h0 = near[0] + (near[1] - near[0]) * fu;
  const float h1 = far[0] + (far[1] - far[0]) * fu;
  return (h0 + (h1 - h0) * fv) * size_.y;
}

float Terrain::Sample(int i, int j) const {
  return heights_[static_cast<size_t>(j) * static_cast<size_t>(resolution_) + static_cast<size_t>(i)] * size_.y;
}

float Terrain::SampleHeight(Vec3 world) const {
  const Vec3 origin = Object().Position();
  return SampleLocal(world.x - origin.x, world.z - origin.z);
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
  // The highest point over the disc lies at a sample, on a grid line between two samples, or inside a cell; on
  // each the best place has a closed form or a short walk, so the whole answer is exact on the bilinear ground.
  const float radius2 = radius * radius;
  const float x0 = std::max(centre.x - radius, 0.0f), x1 = std::min(centre.x + radius, size_.x);
  const float z0 = std::max(centre.z - radius, 0.0f), z1 = std::min(centre.z + radius, size_.z);
  float best = -std::numeric_limits<float>::infinity();
  if (!(x0 <= x1 && z0 <= z1)) return best;
  const float dx = size_.x / static_cast<float>(resolution_ - 1);
  const float dz = size_.z / static_cast<float>(resolution_ - 1);
  const auto index = [this](float at, float side) {
    return std::clamp(static_cast<int>(std::floor(at / side)), 0, resolution_ - 2);
  };
  const int i0 = index(x0, dx), i1 = index(x1, dx);
  const int j0 = index(z0, dz), j1 = index(z1, dz);
  const auto consider = [&](float x, float z, float h) {
    const float d2 = (x - centre.x) * (x - centre.x) + (z - centre.z) * (z - centre.z);
    if (!(d2 <= radius2)) return;
    const float reach = h + std::sqrt(radius2 - d2);
    if (reach > best) {
      best = reach;
      contact = {x, h, z};
    }
  };
  // Along a line the ground is straight: with slope s a circle of half-width ρ peaks at ρ·s / √(1 + s²).
  const auto alongLine = [&](float across, float start, float side, float from, float to, float centreAlong) {
    if (std::fabs(across) > radius) return std::pair{0.0f, false};
    const float half = std::sqrt(radius2 - across * across);
    const float slope = (to - from) / side;
    const float best = centreAlong + half * slope / std::sqrt(1 + slope * slope);
    return std::pair{std::clamp(best, std::max(start, centreAlong - half), std::min(start + side, centreAlong + half)),
                     true};
  };
  for (int j = j0; j <= j1 + 1; ++j) {
    for (int i = i0; i <= i1 + 1; ++i) {
      const float x = static_cast<float>(i) * dx;
      const float z = static_cast<float>(j) * dz;
      consider(x, z, Sample(i, j));
      if (j <= j1) {
        const auto [at, crosses] = alongLine(x - centre.x, z, dz, Sample(i, j), Sample(i, j + 1), centre.z);
        if (crosses) consider(x, at, Sample(i, j) + (Sample(i, j + 1) - Sample(i, j)) * (at - z) / dz);
      }
      if (i <= i1) {
        const auto [at, crosses] = alongLine(z - centre.z, x, dx, Sample(i, j), Sample(i + 1, j), centre.x);
        if (crosses) consider(at, z, Sample(i, j) + (Sample(i + 1, j) - Sample(i, j)) * (at - x) / dx);
      }
    }
  }
  // Inside a cell the tangent point satisfies q − c = r·∇h(q) / √(1 + |∇h(q)|²); walking that map settles on it
  // where the cell bends less than the sphere. Where it leaves the cell, the best point is on the cell's border.
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      const float left = static_cast<float>(i) * dx;
      const float bottom = static_cast<float>(j) * dz;
      const float h00 = Sample(i, j), h10 = Sample(i + 1, j), h01 = Sample(i, j + 1), h11 = Sample(i + 1, j + 1);
      const float twist = h11 - h10 - h01 + h00;
      float u = std::clamp((centre.x - left) / dx, 0.0f, 1.0f);
      float w = std::clamp((centre.z - bottom) / dz, 0.0f, 1.0f);
      for (int step = 0; step < 6; ++step) {
        const float slopeX = (h10 - h00 + twist * w) / dx;
        const float slopeZ = (h01 - h00 + twist * u) / dz;
        const float scale = radius / std::sqrt(1 + slopeX * slopeX + slopeZ * slopeZ);
        u = (centre.x + slopeX * scale - left) / dx;
        w = (centre.z + slopeZ * scale - bottom) / dz;
        if (u < 0 || u > 1 || w < 0 || w > 1) break;
        consider(left + u * dx, bottom + w * dz, h00 + (h10 - h00) * u + (h01 - h00) * w + twist * u * w);
      }
    }
  }
  return best;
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
  // Clip the ray to the field's box, then march at half a sample and refine the crossing by bisection. The box
  // is taller than the field, so a ray from above enters it above the ground even where the field is flat (a
  // box of no height would put the entry on the ground itself, which reads as starting under it).
  const Bounds field = WorldBounds();
  const Bounds box = Bounds::MinMax(field.Min() - Vec3{0, 1, 0}, field.Max() + Vec3{0, 1, 0});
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
      // Sixteen halvings of a step of at most half a cell leave far less than the hundredth asked for.
      float clear = t;
      float touching = next;
      for (int n = 0; n < 16; ++n) {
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
