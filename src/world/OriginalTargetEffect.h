#pragma once
// A looping target marker: every track shows its mesh frames at a fixed 50 frames a second of game time, tinted
// by its colour and the frame's visibility. A track without frames keeps its renderer hidden.

#include <string>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/core/Color.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {
class JsonRecord;
}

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

  // What a template sets: the tracks with the paths of their filter and renderer nodes (see EffectNodes),
  // resolved on wake.
  struct Fields {
    std::vector<Track> tracks;
    std::vector<std::string> filterPaths;
    std::vector<std::string> rendererPaths;
  };
  static Fields ReadFields(const Platform::JsonRecord& record);

  OriginalTargetEffect() = default;
  explicit OriginalTargetEffect(const Fields& fields);

  std::vector<Track> tracks;

  // The frame index the last track shown was given.
  int CurrentFrame() const { return currentFrame_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Show(Track& track, int64_t frame);

  std::vector<std::string> filterPaths_;
  std::vector<std::string> rendererPaths_;

  Platform::MaterialPropertyBlock properties_;
  double started_ = 0;
  int64_t previous_ = -1;
  int currentFrame_ = 0;
};

}  // namespace Kelvox::World
