#pragma once
// The touchscreen device. A backend (or a test) calls Begin, Move, End and Cancel between frames; each frame then
// reports every live touch with its phase. Positions are screen pixels with the origin at the bottom left.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Vec2.h"

namespace Kelvox::Platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int32_t id = 0;  // from 1, never reused
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{};
  Vec2 startPosition{};
  Vec2 delta{};             // movement in this frame
  double time = 0;        // realtime of the touch's last change, seconds
  double startTime = 0;   // realtime of its begin
};

class Touchscreen {
 public:
  // Scripts see touches only while tracking is on. Tracking is counted: each EnableTracking needs its
  // DisableTracking, so two owners do not turn each other's tracking off.
  void EnableTracking() { ++trackingCount_; }
  void DisableTracking();
  bool TrackingEnabled() const { return trackingCount_ > 0; }
  std::span<const Touch> ActiveTouches() const;
  // The same touches whatever the tracking, for the UI's input module.
  std::span<const Touch> FrameTouches() const { return touches_; }

  // Device side. Begin returns the new touch's id. Changes to an ended or unknown touch are ignored.
  int32_t Begin(Vec2 screenPosition);
  void Move(int32_t id, Vec2 screenPosition) { pending_.push_back({Change::Move, id, screenPosition, -1}); }
  void End(int32_t id) { pending_.push_back({Change::End, id, {}, -1}); }
  void Cancel(int32_t id) { pending_.push_back({Change::Cancel, id, {}, -1}); }

  // Input system side.
  void BeginFrame(double realtimeSeconds);
  // The device went away: every live touch is cancelled in the next frame, and new ones are refused.
  void Remove();
  void Add() { present_ = true; }
  bool Present() const { return present_; }

 private:
  enum class Change { Begin, Move, End, Cancel };
  struct Pending {
    Change change = Change::Begin;
    int32_t id = 0;
    Vec2 position;
    double time = -1;  // realtime of the frame that first took the change, -1 before
  };

  Touch* Find(int32_t id);
  // False when the change has to wait for the next frame.
  bool Apply(const Pending& change);

  int trackingCount_ = 0;
  bool present_ = true;
  int32_t nextId_ = 1;
  std::vector<Touch> touches_{};
  std::vector<Pending> pending_{};
};

}  // namespace Kelvox::Platform
