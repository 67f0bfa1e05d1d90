#pragma once
// A looping target marker: every track shows its mesh frames at a fixed 50 frames a second of game time, tinted
// by its colour and the frame's visibility. A track without frames keeps its renderer hidden.

#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/core/Color.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Kelvox::World {

class OriginalTargetEffect : public Platform::Component {
 public:
  static constexpr double kFrameSeconds = 0.02;

  struct Track {
    Platform::Ref<Platform::MeshFilter> filter;
    Platform::Ref<Platform::Renderer> renderer;
    std::vector<Platform::AssetRef<Platform::Mesh>> frames;
    std::vector<float> visibility;
    Platform::Color color = Platform::Color::White();
  };

  std::vector<Track> tracks;

  // The frame index the last track shown was given.
  int CurrentFrame() const { return currentFrame_; }

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Show(Track& track, int64_t frame);

  Platform::MaterialPropertyBlock properties_;
  double started_ = 0;
  int64_t previous_ = -1;
  int currentFrame_ = 0;
};

}  // namespace Kelvox::World
