/*
 * Moves named clips along game time, fades their weights and fires the events they pass. Play and
 * CrossFade only set times, flags and target weights; Advance then steps each enabled state. Step
 * has Cross record the events passed before the time is wrapped or clamped, and Dispatch sends the
 * records after all states have moved. States live by value in a vector, so adding a clip under a
 * new name can invalidate pointers obtained from State.
 */
#include "platform/animation/ClipPlayer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/animation/AnimationSystem.h"
#include "platform/assets/JsonRecord.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

void ClipState::SetTime(double seconds) {
  // NaN and infinity leave the time as it was, and negatives become 0. There is no upper limit; a
  // time past the end is handled by the next Step.
  if (std::isfinite(seconds)) time_ = std::max(0.0, seconds);
}

ClipPlayer::Fields ClipPlayer::ReadFields(const JsonRecord& record) {
  return Fields{record.Bool("alwaysAnimate")};
}

void ClipPlayer::Awake() { Runtime::Current().Get<AnimationSystem>().Add(*this); }

const ClipState* ClipPlayer::Find(std::string_view name) const {
  for (const ClipState& state : states_) {
    if (state.name_ == name) return &state;
  }
  return nullptr;
}

ClipState* ClipPlayer::State(std::string_view name) { return Find(name); }

void ClipPlayer::AddClip(AssetRef<AnimationClip> clip, std::string name, WrapMode wrap) {
  if (clip.Get() == nullptr) return;
  ClipState* state = Find(name);
  if (state == nullptr) {
    state = &states_.emplace_back();
    state->name_ = std::move(name);
  }
  state->clip_ = std::move(clip);
  state->wrap_ = wrap;
  state->time_ = 0;
  state->weight_ = state->targetWeight_ = state->fadeSpeed_ = 0;
  state->enabled_ = state->fresh_ = false;
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
  const ClipState* state = Find(name);
  return state != nullptr && state->enabled_ && state->targetWeight_ > 0;
}

bool ClipPlayer::IsPlaying() const {
  return std::ranges::any_of(states_, [](const ClipState& s) { return s.enabled_ && s.targetWeight_ > 0; });
}

void ClipPlayer::Play(std::string_view name) {
  // Journaled before the lookup, so calls with unknown names are recorded too.
  journal_.push_back(fmt::format("Play {}", name));
  ClipState* target = Find(name);
  if (target == nullptr) return;
  // The target is reset with the others, so playing a clip that already runs restarts it.
  for (ClipState& state : states_) {
    state.enabled_ = false;
    state.weight_ = state.targetWeight_ = state.fadeSpeed_ = 0;
  }
  target->enabled_ = target->fresh_ = true;
  target->time_ = 0;
  target->weight_ = target->targetWeight_ = 1;
}

void ClipPlayer::CrossFade(std::string_view name, float seconds) {
  journal_.push_back(fmt::format("CrossFade {} {:g}", name, seconds));
  ClipState* target = Find(name);
  if (target == nullptr) return;
  // The negated test also catches NaN, which would otherwise give a useless fade speed.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    Play(name);
    // Play has journaled itself; dropping that entry leaves just the CrossFade one.
    journal_.pop_back();
    return;
  }
  // Fading over 0.25 seconds gives a speed of 4 per second. A clip already at weight 0.5 reaches
  // its target in half that time.
  const float speed = 1 / seconds;
  for (ClipState& state : states_) {
    if (&state == target || !state.enabled_) continue;
    state.targetWeight_ = 0;
    state.fadeSpeed_ = speed;
  }
  // A clip on its way out keeps its present weight and so does not jump, while a stopped one rises
  // from 0. A clip already playing keeps its time.
  if (!target->enabled_ || target->targetWeight_ <= 0) {
    // A clip that was stopped, or on its way out, starts over.
    if (!target->enabled_) target->weight_ = 0;
    target->time_ = 0;
    target->enabled_ = target->fresh_ = true;
  }
  target->targetWeight_ = 1;
  target->fadeSpeed_ = speed;
}

void ClipPlayer::Sample() { journal_.emplace_back("Sample"); }

bool ClipPlayer::Visible() const {
  for (const Renderer* renderer : Object().GetComponentsInChildren<Renderer>()) {
    if (renderer->Enabled()) return true;
  }
  return false;
}

void ClipPlayer::Advance(double deltaTime) {
  if (!(deltaTime > 0) || (!alwaysAnimate_ && !Visible())) return;
  crossedCount_ = 0;
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].enabled_) Step(states_[i], deltaTime);
  }
  // Handlers run only after the loop, so one that calls Play or AddClip cannot change states_
  // while it is being stepped.
  Dispatch();
}

void ClipPlayer::Step(ClipState& state, double deltaTime) {
  const size_t index = static_cast<size_t>(&state - states_.data());
  const double from = state.time_;
  const bool fromStart = state.fresh_;
  state.fresh_ = false;
  state.time_ += deltaTime;
  const double length = state.clip_->Length();
  // Cross needs the time before wrapping. With a length of 2, a step of 0.3 from 1.9 is seen as
  // 1.9 to 2.2, and only then becomes 0.2.
  Cross(index, from, state.time_, fromStart);
  if (state.time_ >= length) {
    switch (state.wrap_) {
      case WrapMode::Loop:
        // A clip of zero length stays at 0, as fmod by 0 would give NaN.
        state.time_ = length > 0 ? std::fmod(state.time_, length) : 0;
        break;
      case WrapMode::ClampForever:
        // The next step starts exactly at the length, so events at the end do not fire again.
        state.time_ = length;
        break;
      case WrapMode::Once:
        state.enabled_ = false;
        state.time_ = 0;
        state.weight_ = state.targetWeight_ = state.fadeSpeed_ = 0;
        return;
    }
  }
  if (state.fadeSpeed_ > 0) {
    const float step = static_cast<float>(deltaTime) * state.fadeSpeed_;
    // Weight 1 fading to 0 at speed 4 drops to 0.6 after 0.1 seconds. Clamping lands exactly on
    // the target, which makes the equality test below reliable.
    state.weight_ = state.targetWeight_ > state.weight_ ? std::min(state.targetWeight_, state.weight_ + step)
                                                        : std::max(state.targetWeight_, state.weight_ - step);
    if (state.weight_ == state.targetWeight_) state.fadeSpeed_ = 0;
    if (state.weight_ <= 0) state.enabled_ = false;
  }
}

// The window excludes its start and includes its end, so an event on the border of two steps fires
// once. A fresh start includes its start as well, for events at 0.
void ClipPlayer::Cross(size_t index, double from, double to, bool fromStart) {
  const ClipState& state = states_[index];
  const auto events = state.clip_->Events();
  if (events.empty()) return;
  const double length = state.clip_->Length();
  const auto cross = [&](double offset, double end) {
    for (size_t i = 0; i < events.size(); ++i) {
      const double at = offset + events[i].time;
      if ((at > from || (fromStart && at >= from)) && at <= end) {
        if (crossedCount_ == crossed_.size()) crossed_.emplace_back();
        Crossed& crossed = crossed_[crossedCount_++];
        crossed.clip = state.clip_;
        crossed.event = i;
        crossed.name = state.name_;
      }
    }
  };
  if (state.wrap_ != WrapMode::Loop || !(length > 0)) {
    cross(0, std::min(to, length));
    return;
  }
  // Each pass shifts the events by whole lengths. With length 2 and a step from 1.9 to 4.1, passes
  // 0 to 2 are tried, and an event at 0.05 fires at 2.05 and 4.05. The cap bounds the work of a
  // huge step; events beyond it are dropped.
  const double first = std::floor(from / length);
  const double last = std::min(std::floor(to / length), first + kMaxLoopsPerStep);
  for (double pass = first; pass <= last; ++pass) cross(pass * length, to);
}

void ClipPlayer::Dispatch() {
  event_.origin = AnimationEvent::Origin::Legacy;
  for (size_t i = 0; i < crossedCount_; ++i) {
    const Crossed& crossed = crossed_[i];
    event_.definition = crossed.clip->Events()[crossed.event];
    event_.legacyClip = crossed.name;
    Object().SendAnimationEvent(event_);
  }
  crossedCount_ = 0;
}

}  // namespace Kelvox::Platform
