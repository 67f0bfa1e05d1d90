#include "world/OriginalTargetEffect.h"

#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "world/EffectFrames.h"

namespace Kelvox::World {

namespace {

double GameTime() { return Platform::Runtime::Current().Get<Platform::FrameTime>().Time(); }

}  // namespace

void OriginalTargetEffect::OnEnable() {
  started_ = GameTime();
  previous_ = -1;
}

void OriginalTargetEffect::LateUpdate() {
  const int64_t frame = EffectFrames::FrameAt(GameTime() - started_, kFrameSeconds);
  if (frame == previous_) return;
  previous_ = frame;
  for (Track& track : tracks) Show(track, frame);
}

void OriginalTargetEffect::Show(Track& track, int64_t frame) {
  Platform::Renderer* renderer = track.renderer.Get();
  if (track.frames.empty()) {
    if (renderer != nullptr) renderer->SetEnabled(false);
    return;
  }
  const size_t index = EffectFrames::Wrap(frame, track.frames.size());
  currentFrame_ = static_cast<int>(index);
  if (Platform::MeshFilter* filter = track.filter.Get()) filter->SetSharedMesh(track.frames[index]);
  if (renderer == nullptr) return;
  Platform::Color color = track.color;
  color.a *= EffectFrames::VisibilityAt(track.visibility, index);
  properties_.Clear();
  properties_.SetColor("_Color", color);
  renderer->SetPropertyBlock(properties_);
}

}  // namespace Kelvox::World
