#pragma once
// An upright capsule in the object's space: a centre, a radius and a total height along the object's up axis
// (a height below twice the radius gives a sphere). The radius grows with the larger of the object's x and z
// scales, the height with its y scale. A template sets {"center": [x, y, z], "radius", "height", "isTrigger"}.

#include "platform/physics/Collider.h"

namespace Kelvox::Platform {

class JsonRecord;

class CapsuleCollider : public Collider {
 public:
  struct Fields {
    Vec3 center{};
    float radius = 0.5f;
    float height = 2;
    bool isTrigger = false;
  };
  static Fields ReadFields(const JsonRecord& record);

  CapsuleCollider() = default;
  explicit CapsuleCollider(const Fields& fields);

  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center) { center_ = center; }
  float Radius() const { return radius_; }
  // Negative and non-finite values are ignored.
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);

  Bounds WorldBounds() const override;
  std::optional<Entry> Cast(const Ray& ray, float maxDistance) const override;
  std::optional<Entry> Sweep(const Ray& ray, float radius, float maxDistance) const override;

 private:
  struct Shape {
    Vec3 bottom{};  // centres of the two end spheres, in the world
    Vec3 top{};
    float radius = 0;
  };
  Shape WorldShape() const;
  std::optional<Entry> Reach(const Ray& ray, float extra, float maxDistance) const;

  Vec3 center_{};
  float radius_ = 0.5f;
  float height_ = 2;
};

}  // namespace Kelvox::Platform
