/*
 * Steps a target effect with two tracks through a second of small time steps, counting property
 * block writes and recording which frames appear, then checks the mesh and opacity of chosen
 * frames.
 */
#include <gtest/gtest.h>

#include "world/EffectsFixture.h"
#include "world/OriginalTargetEffect.h"

namespace Kelvox::World::Testing {
namespace {

class TargetEffectTest : public EffectsFixture {};

TEST_F(TargetEffectTest, FramesChangeAtMostFiftyTimesASecondAndWrapAround) {
  Platform::SceneObject& object = Scenes().CreateObject("Target mark");
  Platform::MeshRenderer& renderer = Drawn(object, "ring");
  Platform::MeshRenderer& hollow = Drawn(object, "hollow");
  auto& effect = object.AddComponent<OriginalTargetEffect>();
  const auto frames = std::vector{Square(0.1f), Square(0.2f), Square(0.3f)};
  // The last frame has no visibility entry: fully visible.
  effect.tracks.push_back({renderer.Object().GetComponent<Platform::MeshFilter>(), &renderer, frames, {0.5f, 0.25f},
                           Platform::Color{1, 1, 1, 0.8f}});
  // A track without frames has nothing to show, so its renderer is expected to be switched off and
  // not written to.
  effect.tracks.push_back({hollow.Object().GetComponent<Platform::MeshFilter>(), &hollow, {}, {}, {}});

  // 1 s at 200 frames a second.
  std::vector<int> shown;
  for (int i = 0; i < 200; ++i) {
    runtime_->Step(0.005);
    // Repeats are dropped, so `shown` lists frame changes rather than steps.
    if (shown.empty() || shown.back() != effect.CurrentFrame()) shown.push_back(effect.CurrentFrame());
  }
  // Fifty changes a second means one every 0.02 s, or every fourth step; the margin of one allows
  // for the first write and for rounding.
  EXPECT_LE(renderer.PropertyBlockWrites(), 51);
  EXPECT_GE(renderer.PropertyBlockWrites(), 49);
  // Guards the begin() + 4 below.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ((std::vector<int>(shown.begin(), shown.begin() + 4)), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_FALSE(hollow.Enabled());
  EXPECT_EQ(hollow.PropertyBlockWrites(), 0);

  // Step to a frame index of 2 and read its colour.
  while (effect.CurrentFrame() != 2) runtime_->Step(0.005);
  EXPECT_NEAR(renderer.PropertyBlock().GetColor("_Color")->a, 0.8, 1e-6);
  EXPECT_EQ(renderer.Object().GetComponent<Platform::MeshFilter>()->SharedMesh(), frames[2]);
  while (effect.CurrentFrame() != 1) runtime_->Step(0.005);
  // Frame 1 has visibility 0.25, so the alpha is 0.8 × 0.25 = 0.2.
  EXPECT_NEAR(renderer.PropertyBlock().GetColor("_Color")->a, 0.8 * 0.25, 1e-6);
}

}  // namespace
}  // namespace Kelvox::World::Testing
