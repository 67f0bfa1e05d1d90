#pragma once
// The legacy clip player: named clips, each with its own wrap rule, played at once or cross-faded on game time
// during the frame's animation step. A looping clip repeats, a once clip stops at its end, a clamped one holds
// its last frame and keeps playing. Clip events fire once per crossing, sent to the object's handlers with the
// clip's name. Without the always-animate flag a player on an object with no enabled renderer stands still, as
// the engine leaves unseen characters alone.
//
// A state that is fading out does not count as playing: asking for it again starts it again.

#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimationEvent.h"
#include "platform/assets/AssetRef.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class JsonRecord;

enum class WrapMode { Loop, Once, ClampForever };

// One clip of a player: where it is, how strongly it shows, and whether it runs.
class ClipState {
 public:
  const std::string& Name() const { return name_; }
  const AnimationClip& Clip() const { return *clip_; }
  WrapMode Wrap() const { return wrap_; }
  float Length() const { return clip_->Length(); }
  // Seconds into the clip; setting it moves without firing events.
  double Time() const { return time_; }
  void SetTime(double seconds);
  float Weight() const { return weight_; }
  bool Enabled() const { return enabled_; }

 private:
  friend class ClipPlayer;
  std::string name_;
  AssetRef<AnimationClip> clip_;
  WrapMode wrap_ = WrapMode::Once;
  double time_ = 0;
  float weight_ = 0;
  float targetWeight_ = 0;
  float fadeSpeed_ = 0;  // weight per second; 0 while not fading
  bool enabled_ = false;
  bool fresh_ = false;   // started and not stepped yet: events at 0 still fire
};

class ClipPlayer : public Component {
 public:
  struct Fields {
    bool alwaysAnimate = false;
  };
  static Fields ReadFields(const JsonRecord& record);

  ClipPlayer() = default;
  explicit ClipPlayer(const Fields& fields) : alwaysAnimate_(fields.alwaysAnimate) {}
  bool IsScript() const override { return false; }

  // Nothing for a null clip; a name already held gets the new clip and rule, and stops.
  void AddClip(AssetRef<AnimationClip> clip, std::string name, WrapMode wrap);
  bool HasClip(std::string_view name) const { return Find(name) != nullptr; }
  // The state under the name, or null.
  ClipState* State(std::string_view name);
  const ClipState* State(std::string_view name) const { return Find(name); }

  // Enabled and not fading out.
  bool IsPlaying(std::string_view name) const;
  bool IsPlaying() const;
  // Starts the clip from its beginning at full weight and stops every other; an unknown name does nothing.
  void Play(std::string_view name);
  // Fades the clip in over `seconds` of game time (at once for 0 or less) and every other out.
  void CrossFade(std::string_view name, float seconds);
  // Applies the states' present times now (the engine poses the model; here it is journaled).
  void Sample();

  bool AlwaysAnimate() const { return alwaysAnimate_; }
  void SetAlwaysAnimate(bool always) { alwaysAnimate_ = always; }

  // Play, CrossFade and Sample calls, for tests.
  std::span<const std::string> Journal() const { return journal_; }

  // The frame's animation step.
  void Advance(double deltaTime);

 protected:
  void Awake() override;

 private:
  const ClipState* Find(std::string_view name) const;
  ClipState* Find(std::string_view name) { return const_cast<ClipState*>(std::as_const(*this).Find(name)); }
  bool Visible() const;
  void Step(ClipState& state, double deltaTime);
  void Cross(size_t state, double from, double to, bool fromStart);
  void Dispatch();

  struct Crossed {
    AssetRef<AnimationClip> clip{};
    size_t event = 0;
    std::string name{};
  };

  static constexpr int kMaxLoopsPerStep = 64;
  std::vector<ClipState> states_;
  std::vector<std::string> journal_;
  // Reused from step to step, so firing an event allocates nothing once warm.
  std::vector<Crossed> crossed_;
  size_t crossedCount_ = 0;
  AnimationEvent event_{};
  bool alwaysAnimate_ = false;
};

}  // namespace Kelvox::Platform
