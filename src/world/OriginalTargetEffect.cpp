/*
 * Steps every track of a marker through its mesh frames on one common clock. ReadFields and Awake
 * pair the tracks with scene nodes by index, and OnEnable restarts the clock. LateUpdate works out
 * the frame number and calls Show for the tracks only when that number has changed.
 */
#include "world/OriginalTargetEffect.h"

#include "platform/assets/JsonRecord.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "world/EffectFrames.h"
#include "world/EffectNodes.h"
#include "world/GameClock.h"

namespace Kelvox::World {

OriginalTargetEffect::Fields OriginalTargetEffect::ReadFields(const Platform::JsonRecord& record) {
  Fields fields;
  record.List("tracks", [&](const Platform::JsonRecord& track) {
    fields.filterPaths.push_back(track.Text("filter"));
    fields.rendererPaths.push_back(track.Text("renderer"));
    fields.tracks.push_back(Track{{}, {}, track.References<Platform::Mesh>("frames"), track.FloatList("visibility"),
                                  track.Colour("color")});
    return 0;
  });
  return fields;
}

OriginalTargetEffect::OriginalTargetEffect(const Fields& fields)
    : tracks(fields.tracks), filterPaths_(fields.filterPaths), rendererPaths_(fields.rendererPaths) {}

void OriginalTargetEffect::Awake() {
  Platform::SceneObject& root = Object();
  // Filter and renderer paths are pushed in pairs by ReadFields, so checking the filter count
  // covers both lists.
  for (size_t i = 0; i < filterPaths_.size() && i < tracks.size(); ++i) {
    tracks[i].filter = EffectNodes::FindComponent<Platform::MeshFilter>(root, filterPaths_[i]);
    tracks[i].renderer = EffectNodes::FindComponent<Platform::Renderer>(root, rendererPaths_[i]);
  }
  filterPaths_.clear();
  rendererPaths_.clear();
}

void OriginalTargetEffect::OnEnable() {
  started_ = GameTime();
  // No running frame matches -1, so frame 0 is drawn on the first update after enabling.
  previous_ = -1;
}

void OriginalTargetEffect::LateUpdate() {
  const int64_t frame = EffectFrames::FrameAt(GameTime() - started_, kFrameSeconds);
  // At 120 updates a second, two or three fall within one 0.02 second step, and the repeats end
  // here.
  if (frame == previous_) return;
  previous_ = frame;
  for (Track& track : tracks) Show(track, frame);
}

void OriginalTargetEffect::Show(Track& track, int64_t frame) {
  Platform::Renderer* renderer = track.renderer.Get();
  // Handled before Wrap, which needs a list with at least one frame to give a usable index.
  if (track.frames.empty()) {
    if (renderer != nullptr) renderer->SetEnabled(false);
    return;
  }
  const size_t index = EffectFrames::Wrap(frame, track.frames.size());
  currentFrame_ = static_cast<int>(index);
  if (Platform::MeshFilter* filter = track.filter.Get()) filter->SetSharedMesh(track.frames[index]);
  if (renderer == nullptr) return;
  Platform::Color color = track.color;
  // Works on a copy of the track's colour, so visibility does not build up from frame to frame.
  color.a *= EffectFrames::VisibilityAt(track.visibility, index);
  properties_.Clear();
  properties_.SetColor("_Color", color);
  renderer->SetPropertyBlock(properties_);
}

}  // namespace Kelvox::World
