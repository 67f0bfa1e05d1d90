#pragma once
// A box in the object's space (centre and size, local units), turned and scaled with the object. A template sets
// {"center": [x, y, z], "size": [x, y, z], "isTrigger": bool}.

#include "platform/physics/Collider.h"

namespace Kelvox::Platform {

class JsonRecord;

class BoxCollider : public Collider {
 public:
  struct Fields {
    Vec3 center{};
    Vec3 size = Vec3::One();
    bool isTrigger = false;
  };
  static Fields ReadFields(const JsonRecord& record);

  BoxCollider() = default;
  explicit BoxCollider(const Fields& fields);

  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center) { center_ = center; }
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size) { size_ = size; }

  Bounds WorldBounds() const override;
  std::optional<Entry> Cast(const Ray& ray, float maxDistance) const override;
  // Against the box posed by the object's rotation and lossy scale (a box under a sheared parent chain is taken
  // without its shear).
  std::optional<Entry> Sweep(const Ray& ray, float radius, float maxDistance) const override;

 private:
  Vec3 center_{};
  Vec3 size_ = Vec3::One();
};

}  // namespace Kelvox::Platform
