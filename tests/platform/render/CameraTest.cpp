#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Kelvox::Platform::Testing
