#pragma once
// A skill or map effect played from keyed tracks on game time since it was enabled: timed sounds through the map
// audio, node positions blended between keys, and mesh tracks that step through mesh and texture frames, face
// the camera when asked and fade by a curve. It removes its object after its lifetime unless Persistent.
// Content faults stay harmless: a mesh track without frames keeps its renderer hidden, one without textures sets
// none, and a missing visibility entry counts as fully visible.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/animation/AnimationCurve.h"
#include "platform/assets/AssetRef.h"
#include "platform/assets/Texture.h"
#include "platform/core/Color.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "world/WarriorSkillData.h"

namespace Kelvox::Platform {
class JsonRecord;
}

namespace Kelvox::World {

class OriginalSkillEffect : public Platform::Component {
 public:
  // The shortest mesh frame, so a zero delay cannot divide by zero.
  static constexpr double MinFrameDelay = 0.001;

  struct PositionKey {
    float time = 0;
    float x = 0;
    float y = 0;
    float z = 0;
  };
  struct MotionTrack {
    Platform::Ref<Platform::SceneObject> transform;
    std::vector<PositionKey> positions;
  };
  enum Billboard : int32_t { None = 0, FaceCamera = 1, TurnToCamera = 2 };
  struct MeshTrack {
    Platform::Ref<Platform::MeshFilter> filter;
    Platform::Ref<Platform::Renderer> renderer;
    std::vector<Platform::AssetRef<Platform::Mesh>> frames;
    std::vector<float> visibility;
    std::vector<Platform::AssetRef<Platform::Texture2D>> textures;
    Platform::Color color = Platform::Color::White();
    float start = 0;
    float frameDelay = 0;
    float textureDelay = 0;
    int32_t loops = 0;
    int32_t textureStart = 0;
    int32_t billboardType = None;
    bool loop = false;
    Platform::AnimationCurve alpha = Platform::AnimationCurve::Constant(1);
  };

  // What a template sets: the tracks with the paths of the nodes they drive (see EffectNodes), resolved on wake.
  struct Paths {
    std::vector<std::string> motions;
    std::vector<std::string> filters;
    std::vector<std::string> renderers;
  };
  struct Fields {
    std::vector<MotionTrack> motions;
    std::vector<MeshTrack> meshes;
    Paths paths;
    std::vector<WarriorSkillData::Sound> sounds;
    float lifetime = 0;
    bool persistent = false;
  };
  static Fields ReadFields(const Platform::JsonRecord& record);

  OriginalSkillEffect() = default;
  explicit OriginalSkillEffect(const Fields& fields);

  std::vector<MotionTrack> motions;
  std::vector<MeshTrack> meshes;
  std::vector<WarriorSkillData::Sound> sounds;
  float lifetime = 0;

  bool Persistent() const { return persistent_; }
  void SetPersistent(bool persistent) { persistent_ = persistent; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void PlaySounds(double t);
  static void Move(MotionTrack& track, double t);
  void Show(MeshTrack& track, double t);
  static void FaceTheCamera(const MeshTrack& track, Platform::Renderer& renderer);

  Paths paths_;
  bool persistent_ = false;
  double started_ = 0;
  size_t nextSound_ = 0;
  Platform::MaterialPropertyBlock properties_;
};

}  // namespace Kelvox::World
