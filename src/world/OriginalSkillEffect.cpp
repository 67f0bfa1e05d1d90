/*
 * Plays an effect by sampling its tracks at the time elapsed since it was enabled. ReadFields
 * gathers tracks and node paths from a record, Awake swaps the paths for live references, and
 * OnEnable restarts the clock. LateUpdate then drives sounds, motions and meshes from one shared
 * time value before it checks the lifetime. Apart from the sound cursor, a frame's result depends
 * on that time and not on the frame before.
 */
#include "world/OriginalSkillEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/JsonRecord.h"
#include "platform/render/Camera.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "world/EffectFrames.h"
#include "world/EffectNodes.h"
#include "world/GameClock.h"
#include "world/OriginalMapAudio.h"

namespace Kelvox::World {

using Platform::JsonRecord;
using Platform::Vec3;

namespace {

// For a forward vector of unit length this is a horizontal part of 0.01, about 0.6 degrees from
// straight up or down.
constexpr float kFlatForwardSquared = 0.0001f;

OriginalSkillEffect::PositionKey ReadKey(const JsonRecord& key) {
  return {key.Float("time"), key.Float("x"), key.Float("y"), key.Float("z")};
}

Platform::AnimationCurve ReadCurve(const JsonRecord& track) {
  // Alpha is a multiplier, so a constant 1 leaves the track's colour as it is.
  if (!track.Has("alpha")) return Platform::AnimationCurve::Constant(1);
  return Platform::AnimationCurve(track.List("alpha", [](const JsonRecord& key) {
    return Platform::AnimationCurve::Key{key.Float("time"), key.Float("value"), key.Float("inTangent"),
                                         key.Float("outTangent")};
  }));
}

OriginalSkillEffect::MeshTrack ReadMeshTrack(const JsonRecord& record) {
  OriginalSkillEffect::MeshTrack track;
  track.frames = record.References<Platform::Mesh>("frames");
  track.visibility = record.FloatList("visibility");
  track.textures = record.References<Platform::Texture2D>("textures");
  track.color = record.Colour("color");
  track.start = record.Float("start");
  track.frameDelay = record.Float("frameDelay");
  track.textureDelay = record.Float("textureDelay");
  track.loops = record.Int("loops");
  track.textureStart = record.Int("textureStart");
  track.billboardType = record.Int("billboardType");
  track.loop = record.Bool("loop");
  track.alpha = ReadCurve(record);
  return track;
}

}  // namespace

OriginalSkillEffect::Fields OriginalSkillEffect::ReadFields(const JsonRecord& record) {
  Fields fields;
  // The list is walked for its side effects and the returned 0 is discarded. Path and track are
  // pushed together, so the same index names both when Awake pairs them.
  record.List("motions", [&](const JsonRecord& motion) {
    fields.paths.motions.push_back(motion.Text("transform"));
    fields.motions.push_back(MotionTrack{{}, motion.List("positions", ReadKey)});
    return 0;
  });
  record.List("meshes", [&](const JsonRecord& mesh) {
    fields.paths.filters.push_back(mesh.Text("filter"));
    fields.paths.renderers.push_back(mesh.Text("renderer"));
    fields.meshes.push_back(ReadMeshTrack(mesh));
    return 0;
  });
  fields.sounds = record.List("sounds", [](const JsonRecord& sound) {
    return WarriorSkillData::Sound{sound.Float("time"), sound.Text("sound")};
  });
  fields.lifetime = record.Float("lifetime");
  fields.persistent = record.Bool("Persistent");
  return fields;
}

OriginalSkillEffect::OriginalSkillEffect(const Fields& fields)
    : motions(fields.motions),
      meshes(fields.meshes),
      sounds(fields.sounds),
      lifetime(fields.lifetime),
      paths_(fields.paths),
      persistent_(fields.persistent) {}

// Resolves the paths once against this object's own tree. The filter count also bounds the
// renderer paths, since ReadFields adds one of each per mesh. The paths are dropped afterwards
// because nothing reads them again.
void OriginalSkillEffect::Awake() {
  Platform::SceneObject& root = Object();
  for (size_t i = 0; i < paths_.motions.size() && i < motions.size(); ++i) {
    motions[i].transform = EffectNodes::Find(root, paths_.motions[i]);
  }
  for (size_t i = 0; i < paths_.filters.size() && i < meshes.size(); ++i) {
    meshes[i].filter = EffectNodes::FindComponent<Platform::MeshFilter>(root, paths_.filters[i]);
    meshes[i].renderer = EffectNodes::FindComponent<Platform::Renderer>(root, paths_.renderers[i]);
  }
  paths_ = {};
}

// Enabling the object again replays the effect from time zero, sounds included.
void OriginalSkillEffect::OnEnable() {
  started_ = GameTime();
  nextSound_ = 0;
  properties_ = {};
}

void OriginalSkillEffect::LateUpdate() {
  const double t = GameTime() - started_;
  PlaySounds(t);
  for (MotionTrack& track : motions) Move(track, t);
  for (MeshTrack& track : meshes) Show(track, t);
  // Checked last, so the tracks are still updated in the frame that passes the lifetime. A time
  // equal to the lifetime does not yet destroy the object.
  if (!persistent_ && t > lifetime) Object().Destroy();
}

void OriginalSkillEffect::PlaySounds(double t) {
  OriginalMapAudio* audio = OriginalMapAudio::Instance();
  // Sounds must be sorted by time, because one that is not yet due holds back those behind it.
  // After a long frame, several due sounds start together.
  while (nextSound_ < sounds.size() && sounds[nextSound_].time <= t) {
    if (audio != nullptr) audio->Play(sounds[nextSound_].sound, Object().Position(), true, true);
    // Advances even without map audio, so sounds missed that way are dropped and not played late.
    ++nextSound_;
  }
}

// Blends between the last key before t and the first key at or after it. With keys at 0, 1 and 2
// and t = 1.5, k is 2, the span runs from 1 to 2 and f is 0.5. Keys must be in time order.
void OriginalSkillEffect::Move(MotionTrack& track, double t) {
  Platform::SceneObject* node = track.transform.Get();
  const std::vector<PositionKey>& keys = track.positions;
  if (node == nullptr || keys.empty()) return;
  const auto after = std::ranges::find_if(keys, [&](const PositionKey& key) { return key.time >= t; });
  const size_t k = static_cast<size_t>(after - keys.begin());
  const PositionKey& from = keys[k > 0 ? k - 1 : 0];
  const PositionKey& to = keys[std::min(k, keys.size() - 1)];
  const double span = static_cast<double>(to.time) - from.time;
  // Before the first key and after the last, from and to are the same key. The span is then 0, and
  // this test avoids the division and holds that key's position.
  const float f = span == 0 ? 0.0f : static_cast<float>(std::clamp((t - from.time) / span, 0.0, 1.0));
  node->SetLocalPosition(Vec3::Lerp({from.x, from.y, from.z}, {to.x, to.y, to.z}, f));
}

void OriginalSkillEffect::Show(MeshTrack& track, double t) {
  Platform::Renderer* renderer = track.renderer.Get();
  if (renderer == nullptr) return;
  if (track.frames.empty()) {
    renderer->SetEnabled(false);
    return;
  }
  const double local = t - track.start;
  const int64_t frame = EffectFrames::FrameAt(local, std::max<double>(track.frameDelay, MinFrameDelay));
  // A negative frame means the track has not started yet.
  if (frame < 0) {
    renderer->SetEnabled(false);
    return;
  }
  const auto count = static_cast<int64_t>(track.frames.size());
  // With 10 frames, loop set and loops = 3, frames 0 to 29 show and frame 30 hides the mesh. With
  // loops at 0 or below a looping track repeats without end, and without loop it hides from frame
  // 10.
  const bool bounded = !track.loop || (track.loops > 0 && frame >= count * track.loops);
  renderer->SetEnabled(!bounded || frame < count);
  if (bounded && frame >= count) return;

  const size_t index = EffectFrames::Wrap(frame, track.frames.size());
  if (Platform::MeshFilter* filter = track.filter.Get()) filter->SetSharedMesh(track.frames[index]);
  FaceTheCamera(track, *renderer);
  Platform::Color color = track.color;
  // Visibility follows the wrapped frame, but the curve follows the track's running time, so a
  // fade spans the repeats and does not restart with each one.
  color.a *= EffectFrames::VisibilityAt(track.visibility, index) * track.alpha.Evaluate(static_cast<float>(local));
  // One block serves every mesh track, and clearing it keeps one track's texture from carrying
  // over to a track that has none.
  properties_.Clear();
  properties_.SetColor("_Color", color);
  if (!track.textures.empty()) {
    const int64_t step = track.textureDelay > 0 ? EffectFrames::FrameAt(local, track.textureDelay) : 0;
    // A texture delay of 0 or less holds textureStart. Otherwise start 2 and step 3 ask for 5,
    // which Wrap brings into the range of the list.
    const size_t texture = EffectFrames::Wrap(int64_t{track.textureStart} + step, track.textures.size());
    properties_.SetTexture("_MainTex", track.textures[texture]);
  }
  renderer->SetPropertyBlock(properties_);
}

void OriginalSkillEffect::FaceTheCamera(const MeshTrack& track, Platform::Renderer& renderer) {
  if (track.billboardType != FaceCamera && track.billboardType != TurnToCamera) return;
  const Platform::Camera* camera = Platform::Camera::Main();
  if (camera == nullptr) return;
  const Platform::SceneObject& view = camera->Object();
  if (track.billboardType == FaceCamera) {
    // Copies the camera's whole rotation, tilt included, whereas the other mode turns only about
    // the up axis.
    renderer.Object().SetRotation(view.Rotation());
    return;
  }
  const Vec3 forward = view.Forward();
  const Vec3 flat{forward.x, 0, forward.z};
  // A camera looking almost straight up or down gives no usable heading, so the mesh keeps its
  // last rotation.
  if (flat.SqrMagnitude() > kFlatForwardSquared) {
    renderer.Object().SetRotation(Platform::Quat::LookRotation(flat, Vec3::Up()));
  }
}

}  // namespace Kelvox::World
