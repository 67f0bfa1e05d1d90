#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/app/Screen.h"
#include "platform/assets/JsonRecord.h"
#include "platform/core/Quat.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

namespace {

// Cameras from Awake to OnDestroy, in waking order. Main() runs many times a frame (billboards, listeners), so it
// walks this short list instead of the scene. Components die with their runtime, so the list empties with it.
std::vector<Ref<Camera>>& WokenCameras() {
  static std::vector<Ref<Camera>> cameras;
  return cameras;
}

bool ValidFieldOfView(float degrees) { return std::isfinite(degrees) && degrees > 0 && degrees < 180; }
bool PositiveFinite(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

Camera::Fields Camera::ReadFields(const JsonRecord& record) {
  Fields fields;
  const float fieldOfView = record.Float("fieldOfView", fields.fieldOfView);
  if (ValidFieldOfView(fieldOfView)) fields.fieldOfView = fieldOfView;
  const float nearClipPlane = record.Float("nearClipPlane", fields.nearClipPlane);
  if (PositiveFinite(nearClipPlane)) fields.nearClipPlane = nearClipPlane;
  const float orthographicSize = record.Float("orthographicSize", fields.orthographicSize);
  if (PositiveFinite(orthographicSize)) fields.orthographicSize = orthographicSize;
  fields.orthographic = record.Bool("orthographic", fields.orthographic);
  fields.main = record.Bool("main", fields.main);
  return fields;
}

Camera* Camera::Main() {
  for (const Ref<Camera>& camera : WokenCameras()) {
    Camera* alive = camera.Get();
    if (alive != nullptr && alive->IsMain() && alive->IsActiveAndEnabled()) return alive;
  }
  return nullptr;
}

void Camera::SetFieldOfView(float degrees) {
  if (ValidFieldOfView(degrees)) fields_.fieldOfView = degrees;
}

void Camera::SetNearClipPlane(float distance) {
  if (PositiveFinite(distance)) fields_.nearClipPlane = distance;
}

void Camera::SetOrthographicSize(float halfHeight) {
  if (PositiveFinite(halfHeight)) fields_.orthographicSize = halfHeight;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  const Screen& display = Runtime::Current().Get<Screen>();
  const float width = static_cast<float>(std::max(display.Width(), 1));
  const float height = static_cast<float>(std::max(display.Height(), 1));
  // The point's place in the view from −1 to 1 on each axis, then on the near plane in the camera's own frame.
  const float x = 2 * screen.x / width - 1;
  const float y = 2 * screen.y / height - 1;
  const float halfHeight = fields_.orthographic ? fields_.orthographicSize
                                                : std::tan(Quat::Radians(fields_.fieldOfView) / 2) * fields_.nearClipPlane;
  const Vec3 onNear{x * halfHeight * width / height, y * halfHeight, fields_.nearClipPlane};
  const SceneObject& object = Object();
  const Quat rotation = object.Rotation();
  const Vec3 start = object.Position() + rotation * onNear;
  return Ray(start, fields_.orthographic ? rotation * Vec3::Forward() : rotation * onNear);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Screen& display = Runtime::Current().Get<Screen>();
  const float width = static_cast<float>(std::max(display.Width(), 1));
  const float height = static_cast<float>(std::max(display.Height(), 1));
  const SceneObject& object = Object();
  const Vec3 local = object.Rotation().Inverse() * (world - object.Position());
  // Half the view's height at the point's depth; a point in the camera's own plane is taken just in front of it.
  const float depth = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
  const float halfHeight = fields_.orthographic ? fields_.orthographicSize
                                                : std::tan(Quat::Radians(fields_.fieldOfView) / 2) * depth;
  const float x = local.x / (halfHeight * width / height);
  const float y = local.y / halfHeight;
  return Vec3{(x + 1) * width / 2, (y + 1) * height / 2, local.z};
}

void Camera::Awake() {
  std::erase_if(WokenCameras(), [](const Ref<Camera>& r) { return !r; });
  WokenCameras().emplace_back(*this);
}

void Camera::OnDestroy() {
  std::erase_if(WokenCameras(), [this](const Ref<Camera>& r) { return !r || r.Get() == this; });
}

}  // namespace Kelvox::Platform
