#include "platform/physics/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Error.h"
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
  const Vec3 lo = box.Min();
  const Vec3 hi = box.Max();
  float enter = 0;
  float leave = maxDistance;
  const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
  const float direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
  const float low[3] = {lo.x, lo.y, lo.z};
  const float high[3] = {hi.x, hi.y, hi.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0) {
      if (origin[axis] < low[axis] || origin[axis] > high[axis]) return std::nullopt;
      continue;
    }
    float t0 = (low[axis] - origin[axis]) / direction[axis];
    float t1 = (high[axis] - origin[axis]) / direction[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  if (enter > leave) return std::nullopt;
  const Vec3 base = Object().Position();
  const auto above = [&](float t) {
    const Vec3 p = ray.GetPoint(t) - base;
    return p.y - SampleLocal(p.x, p.z);
  };
  if (above(enter) <= 0) return std::nullopt;  // starts under the ground
  const float step = std::min(size_.x, size_.z) / static_cast<float>(resolution_ - 1) / 2;
  const double span = static_cast<double>(leave) - static_cast<double>(enter);
  const auto steps = static_cast<int64_t>(std::min(std::ceil(span / step), 1e6)) + 1;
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

}  // namespace Kelvox::Platform
