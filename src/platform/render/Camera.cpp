#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/assets/JsonRecord.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {

namespace {

// Cameras from Awake to OnDestroy, in waking order. Main() runs many times a frame (billboards, listeners), so it
// walks this short list instead of the scene. Components die with their runtime, so the list empties with it.
std::vector<Ref<Camera>>& WokenCameras() {
  static std::vector<Ref<Camera>> cameras;
  return cameras;
}

bool ValidFieldOfView(float degrees) { return std::isfinite(degrees) && degrees > 0 && degrees < 180; }

}  // namespace

Camera::Fields Camera::ReadFields(const JsonRecord& record) {
  Fields fields;
  const float fieldOfView = record.Float("fieldOfView", fields.fieldOfView);
  if (ValidFieldOfView(fieldOfView)) fields.fieldOfView = fieldOfView;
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

void Camera::Awake() {
  std::erase_if(WokenCameras(), [](const Ref<Camera>& r) { return !r; });
  WokenCameras().emplace_back(*this);
}

void Camera::OnDestroy() {
  std::erase_if(WokenCameras(), [this](const Ref<Camera>& r) { return !r || r.Get() == this; });
}

}  // namespace Kelvox::Platform
