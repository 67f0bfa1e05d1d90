/*
 * Tests rays and moving spheres against a mesh by going through its triangles and keeping the
 * nearest contact. Cast carries the ray into mesh space and leaves the vertices alone, while Sweep
 * carries the triangles into the world, after a check against WorldBounds that can spare it the
 * work. Both skip triangles met from behind, and without a mesh neither hits anything.
 */
#include "platform/physics/MeshCollider.h"

#include <cmath>

#include "platform/physics/SweepGeometry.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

namespace {

// A zero scale gives 0 rather than infinity, which would turn into NaN when multiplied by a zero
// component.
float Reciprocal(float v) { return v != 0 ? 1.0f / v : 0.0f; }

}  // namespace

Bounds MeshCollider::WorldBounds() const {
  if (!mesh_) return {Object().Position(), {}};
  const WorldPose object = Object().Pose();
  const Bounds local = mesh_.Get()->LocalBounds();
  const Vec3 lo = local.Min();
  const Vec3 hi = local.Max();
  Bounds world{object.TransformPoint(lo), {}};
  // Rotation can make any corner the extreme one, so all eight are taken; the bits of corner pick
  // the sides, 5 giving hi.x, lo.y, hi.z.
  for (int corner = 1; corner < 8; ++corner) {
    world.Encapsulate(object.TransformPoint(
        {(corner & 1) != 0 ? hi.x : lo.x, (corner & 2) != 0 ? hi.y : lo.y, (corner & 4) != 0 ? hi.z : lo.z}));
  }
  return world;
}

std::optional<Collider::Entry> MeshCollider::Cast(const Ray& ray, float maxDistance) const {
  if (!mesh_) return std::nullopt;
  const Mesh& mesh = *mesh_.Get();
  // The ray in the mesh's space: the map is affine, so a distance along it is the same distance in the world.
  const WorldPose pose = Object().Pose();
  const Quat rotation = pose.rotation;
  const Quat inverse = rotation.Inverse();
  const Vec3 scale = pose.scale;
  const Vec3 unscale{Reciprocal(scale.x), Reciprocal(scale.y), Reciprocal(scale.z)};
  const Vec3 origin = Vec3::Scale(unscale, inverse * (ray.origin - pose.position));
  // Must stay unnormalized: under scale 2 a face 10 away in the world is 5 away here, and the
  // direction's length of 0.5 brings the result back to 10.
  const Vec3 direction = Vec3::Scale(unscale, inverse * ray.direction);

  const auto& vertices = mesh.Vertices();
  const auto& triangles = mesh.Triangles();
  float best = maxDistance;
  Vec3 bestNormal{};
  bool found = false;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const Vec3 a = vertices[triangles[t]];
    const Vec3 e1 = vertices[triangles[t + 1]] - a;
    const Vec3 e2 = vertices[triangles[t + 2]] - a;
    const Vec3 p = Vec3::Cross(direction, e2);
    const float det = Vec3::Dot(e1, p);
    if (!(det > 1e-12f)) continue;  // parallel, or seen from behind
    const float inv = 1.0f / det;
    const Vec3 s = origin - a;
    const float u = Vec3::Dot(s, p) * inv;
    if (u < 0 || u > 1) continue;
    const Vec3 q = Vec3::Cross(s, e1);
    const float v = Vec3::Dot(direction, q) * inv;
    if (v < 0 || u + v > 1) continue;
    const float distance = Vec3::Dot(e2, q) * inv;
    if (distance < 0 || distance > best) continue;
    best = distance;
    bestNormal = Vec3::Cross(e1, e2);
    found = true;
  }
  if (!found) return std::nullopt;
  // Normals follow the inverse transpose: undo the scale, then turn.
  return Entry{best, (rotation * Vec3::Scale(unscale, bestNormal)).Normalized()};
}

std::optional<Collider::Entry> MeshCollider::Sweep(const Ray& ray, float radius, float maxDistance) const {
  if (!mesh_) return std::nullopt;
  Bounds reach = WorldBounds();
  reach.Expand(2 * radius);
  if (!SweepGeometry::ClipToBox(ray.origin, ray.direction, reach.Min(), reach.Max(), maxDistance)) {
    return std::nullopt;
  }
  // A scaled mesh would turn the sphere into an ellipsoid in its own space, so the triangles go to the world.
  const WorldPose pose = Object().Pose();
  const auto world = [&](Vec3 local) { return pose.TransformPoint(local); };
  const auto& vertices = mesh_.Get()->Vertices();
  const auto& triangles = mesh_.Get()->Triangles();
  std::optional<float> best;
  Vec3 bestNormal{};
  const float radius2 = radius * radius;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const Vec3 a = world(vertices[triangles[t]]);
    const Vec3 b = world(vertices[triangles[t + 1]]);
    const Vec3 c = world(vertices[triangles[t + 2]]);
    const Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
    if (n == Vec3::Zero()) continue;
    const float height = Vec3::Dot(ray.origin - a, n);
    if (!(height > 0)) continue;  // behind the triangle or in its plane
    // The distance to the plane is never more than that to the triangle, so the costlier
    // closest-point test is needed only within radius. One triangle touched at the start ends the
    // whole sweep without a hit.
    if (height <= radius &&
        (SweepGeometry::ClosestOnTriangle(ray.origin, a, b, c, n) - ray.origin).SqrMagnitude() <= radius2) {
      return std::nullopt;
    }
    std::optional<float> contact;
    const float approach = -Vec3::Dot(ray.direction, n);
    if (approach > 0) {
      // Travel until the sphere touches the plane: height 5, radius 1 and approach 0.5 give 8. It
      // is negative when the centre starts nearer to the plane than the radius, which leaves only
      // the edges to meet.
      const float face = (height - radius) / approach;
      if (face >= 0 && SweepGeometry::InsideTriangle(ray.GetPoint(face) - n * radius, a, b, c, n)) contact = face;
    }
    if (!contact) {
      for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        const auto edge = SweepGeometry::ReachSegment(ray.origin, ray.direction, from, to, radius);
        if (edge && (!contact || *edge < *contact)) contact = edge;
      }
    }
    if (!contact || *contact > maxDistance || (best && *contact >= *best)) continue;
    best = contact;
    const Vec3 centre = ray.GetPoint(*contact);
    // On a face this equals n; on an edge or corner it leans toward the centre.
    bestNormal = (centre - SweepGeometry::ClosestOnTriangle(centre, a, b, c, n)).Normalized();
  }
  if (!best) return std::nullopt;
  return Entry{*best, bestNormal};
}

}  // namespace Kelvox::Platform
