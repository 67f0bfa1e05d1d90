/*
 * Checks which camera counts as main and how cameras convert between screen points and world
 * space, in perspective and orthographic mode. Screen points are in pixels with the origin at the
 * bottom left and y going up, and the aspect ratio comes from the size set on Screen. The expected
 * values are worked out from the field of view or the orthographic size, and a round trip ties
 * ScreenPointToRay to WorldToScreenPoint.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/app/Screen.h"
#include "platform/render/Camera.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform::Testing {
namespace {

class CameraTest : public RuntimeFixture {
 protected:
  CameraTest() { Start(); }
  Camera& Add(const char* name, bool main) {
    auto& camera = Get<SceneManager>().CreateObject(name).AddComponent<Camera>();
    camera.SetMain(main);
    return camera;
  }
};

TEST_F(CameraTest, MainIsTheFirstEnabledCameraMarkedMain) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& side = Add("Side", false);
  Camera& first = Add("First", true);
  Camera& second = Add("Second", true);
  EXPECT_EQ(Camera::Main(), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &second);
  second.Object().SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr) << "an unmarked camera is never main";
  // Enabled again first, so that the null result below can come only from the destruction.
  // Destroy() takes effect at the end of a frame, hence Frames(1).
  first.SetEnabled(true);
  first.Object().Destroy();
  Frames(1);
  EXPECT_EQ(Camera::Main(), nullptr);
  side.SetMain(true);
  EXPECT_EQ(Camera::Main(), &side);

  side.SetFieldOfView(75);
  side.SetFieldOfView(0);
  side.SetFieldOfView(200);
  EXPECT_EQ(side.FieldOfView(), 75) << "a field of view outside (0, 180) is ignored";
}

float DegreesBetween(Vec3 a, Vec3 b) {
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos would return
  // NaN, so it is clamped first.
  return Quat::Degrees(std::acos(std::clamp(Vec3::Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f)));
}

TEST_F(CameraTest, ScreenRaysLeaveTheNearPlaneWithinTheFieldOfView) {
  // Turned to look along +x, so that screen right is world −z: a mix-up of the frame's axes shows.
  Camera& camera = Add("Eye", true);
  camera.Object().SetPosition({1, 2, 3});
  camera.Object().SetRotation(Quat::AngleAxis(90, Vec3::Up()));
  camera.SetFieldOfView(75);
  camera.SetNearClipPlane(0.5f);
  Get<Screen>().SetSize(1600, 900);
  const float aspect = 1600.0f / 900.0f;
  // The field of view is vertical. The horizontal half angle follows from the tangents, not from
  // scaling the angle: tan 37.5° is about 0.767, times 16/9 gives 1.364, which is about 53.8°.
  const float halfWidth = Quat::Degrees(std::atan(std::tan(Quat::Radians(37.5f)) * aspect));
  const Vec3 forward{1, 0, 0};

  const Ray centre = camera.ScreenPointToRay({800, 450});
  EXPECT_NEAR(Vec3::Distance(centre.direction, forward), 0, 1e-5);
  EXPECT_NEAR(Vec3::Distance(centre.origin, {1.5f, 2, 3}), 0, 1e-5);

  struct Case {
    Vec2 screen;
    Vec3 side;  // the world direction the ray leans to
    float degrees;
  } cases[] = {
      {{800, 900}, {0, 1, 0}, 37.5f},
      {{800, 0}, {0, -1, 0}, 37.5f},
      {{1600, 450}, {0, 0, -1}, halfWidth},
      {{0, 450}, {0, 0, 1}, halfWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
    const Ray ray = camera.ScreenPointToRay(c.screen);
    EXPECT_NEAR(ray.direction.Magnitude(), 1, 1e-5);
    EXPECT_NEAR(DegreesBetween(ray.direction, forward), c.degrees, 1e-3);
    EXPECT_GT(Vec3::Dot(ray.direction, c.side), 0);
    // The near distance is measured along forward, not along the ray: an origin at the top edge
    // lies 0.5 / cos 37.5°, about 0.63, from the eye.
    EXPECT_NEAR(Vec3::Dot(ray.origin - Vec3{1, 2, 3}, forward), 0.5f, 1e-5) << "on the near plane";
  }
  // The bottom-left corner leans down and to the left at once, both by the tangents of the half angles.
  const Ray corner = camera.ScreenPointToRay({0, 0});
  const float tangent = std::tan(Quat::Radians(37.5f));
  EXPECT_NEAR(Vec3::Distance(corner.direction, Vec3{1, -tangent, tangent * aspect}.Normalized()), 0, 1e-5);
}

TEST_F(CameraTest, OrthographicScreenRaysRunAlongForward) {
  Camera& camera = Add("Studio", false);
  camera.Object().SetPosition({0, -50, 0});
  camera.SetOrthographic(true);
  camera.SetOrthographicSize(2);
  camera.SetNearClipPlane(0.1f);
  Get<Screen>().SetSize(400, 200);
  // The orthographic size is half the visible height. With an aspect of 2 the view reaches 2 up
  // and down and 4 to either side, so the bottom right pixel starts at x = 4 and y = -50 - 2.
  const Ray ray = camera.ScreenPointToRay({400, 0});
  EXPECT_NEAR(Vec3::Distance(ray.direction, Vec3::Forward()), 0, 1e-6);
  EXPECT_NEAR(Vec3::Distance(ray.origin, {4, -52, 0.1f}), 0, 1e-5);
}

TEST_F(CameraTest, WorldPointsProjectBackOntoTheirScreenRaysWithTheirDepth) {
  Camera& camera = Add("Eye", true);
  camera.Object().SetPosition({1, 2, 3});
  camera.Object().SetRotation(Quat::Euler(20, 30, 0));
  Get<Screen>().SetSize(800, 480);
  for (const Vec2 screen : {Vec2{400, 240}, Vec2{0, 0}, Vec2{799, 100}, Vec2{123, 456}}) {
    // The seven units run along the ray from its origin on the near plane, whereas the returned z
    // is the depth along the camera's forward axis, so the two differ away from the centre.
    const Ray ray = camera.ScreenPointToRay(screen);
    const Vec3 point = camera.WorldToScreenPoint(ray.GetPoint(7));
    EXPECT_NEAR(point.x, screen.x, 1e-2);
    EXPECT_NEAR(point.y, screen.y, 1e-2);
    EXPECT_NEAR(point.z, Vec3::Dot(ray.GetPoint(7) - camera.Object().Position(), camera.Object().Forward()), 1e-4);
  }
  EXPECT_LT(camera.WorldToScreenPoint(camera.Object().Position() - camera.Object().Forward()).z, 0) << "behind";
  camera.SetOrthographic(true);
  camera.SetOrthographicSize(2);
  const Vec3 side = camera.WorldToScreenPoint(camera.Object().TransformPoint({2, 0, 5}));
  // Half the view is 2 high and 2 * 800 / 480 = 3.33 wide. Two units to the right are 0.6 of that,
  // so the point lands 240 pixels right of the centre, at 640.
  EXPECT_NEAR(side.x, 400 + 400.0f * 2 / (2 * 800.0f / 480), 1e-2);
  EXPECT_NEAR(side.z, 5, 1e-4);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
