#pragma once
// A camera: the view's pose is its object's, with a vertical field of view. Nothing is drawn. Main() is the first
// camera, in the order they woke, that is enabled on an active object and marked main.

#include "platform/core/Color.h"
#include "platform/core/Ray.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class JsonRecord;

// What fills the view before a frame is drawn.
enum class CameraClear { Skybox, SolidColor };

class Camera : public Component {
 public:
  struct Fields {
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float orthographicSize = 5;
    bool orthographic = false;
    bool main = false;
  };
  static Fields ReadFields(const JsonRecord& record);

  Camera() = default;
  explicit Camera(const Fields& fields) : fields_(fields) {}
  bool IsScript() const override { return false; }

  static Camera* Main();

  // Vertical, in degrees; values outside (0, 180) and non-finite ones are ignored.
  float FieldOfView() const { return fields_.fieldOfView; }
  void SetFieldOfView(float degrees);
  // Distance of the near plane in front of the camera; values that are not positive and finite are ignored.
  float NearClipPlane() const { return fields_.nearClipPlane; }
  void SetNearClipPlane(float distance);
  bool Orthographic() const { return fields_.orthographic; }
  void SetOrthographic(bool orthographic) { fields_.orthographic = orthographic; }
  // Half the view's height in world units when orthographic; values that are not positive and finite are ignored.
  float OrthographicSize() const { return fields_.orthographicSize; }
  void SetOrthographicSize(float halfHeight);
  // The scene's main camera carries this mark.
  bool IsMain() const { return fields_.main; }
  void SetMain(bool main) { fields_.main = main; }
  CameraClear ClearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClear clear) { clearFlags_ = clear; }
  // The colour a solid clear fills with.
  Color ClearColor() const { return clearColor_; }
  void SetClearColor(Color color) { clearColor_ = color; }

  // The ray from the near plane through a screen point (pixels, origin bottom left) of the runtime's screen, whose
  // width over height is the aspect: along the view through that point, or along the camera's forward when
  // orthographic. The direction is unit length.
  Ray ScreenPointToRay(Vec2 screen) const;
  // The screen point (pixels, origin bottom left) a world point shows at, with its depth along the camera's
  // forward in z: negative behind the camera, where x and y mean nothing.
  Vec3 WorldToScreenPoint(Vec3 world) const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Fields fields_{};
  CameraClear clearFlags_ = CameraClear::Skybox;
  Color clearColor_{0.19f, 0.3f, 0.47f, 1};
};

}  // namespace Kelvox::Platform
