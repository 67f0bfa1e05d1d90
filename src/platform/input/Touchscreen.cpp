/*
 * Turns queued touch changes into a list of touches with one phase each per frame. Begin hands out
 * an id and queues the touch; BeginFrame drops finished touches, resets the rest to Stationary,
 * then runs the queued changes through Apply, which either consumes a change or asks for it to
 * wait. A waiting change goes back into the queue, so a begin and an end queued together give
 * Began in one frame and Ended in the next.
 */
#include "platform/input/Touchscreen.h"

#include <algorithm>
#include <limits>

#include "platform/core/Error.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

bool Finished(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

}  // namespace

void Touchscreen::DisableTracking() {
  if (trackingCount_ == 0) {
    Log::Warning("Touch tracking was turned off more often than on; ignored");
    return;
  }
  --trackingCount_;
}

std::span<const Touch> Touchscreen::ActiveTouches() const {
  if (!TrackingEnabled()) return {};
  return touches_;
}

int32_t Touchscreen::Begin(Vec2 screenPosition) {
  if (!present_) throw Error(ErrorKind::InvalidOperation, "There is no touchscreen to touch");
  if (nextId_ == std::numeric_limits<int32_t>::max()) {
    throw Error(ErrorKind::InvalidOperation, "Touch ids are exhausted");
  }
  const int32_t id = nextId_++;
  pending_.push_back({Change::Begin, id, screenPosition, -1});
  return id;
}

Touch* Touchscreen::Find(int32_t id) {
  const auto found = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
  return found == touches_.end() ? nullptr : &*found;
}

void Touchscreen::BeginFrame(double realtimeSeconds) {
  // An ended touch is reported for exactly one frame.
  std::erase_if(touches_, [](const Touch& t) { return Finished(t.phase); });
  for (Touch& touch : touches_) {
    touch.phase = TouchPhase::Stationary;
    touch.delta = {};
  }
  std::vector<Pending> changes;
  changes.swap(pending_);
  std::vector<Pending> deferred;
  for (Pending& change : changes) {
    // Stamped once, when first taken: an end deferred from a frame at 2.00 to one at 2.02 still
    // carries 2.00.
    if (change.time < 0) change.time = realtimeSeconds;
    // Once one change of a touch waits, the later ones wait behind it, keeping their order.
    const bool touchWaits = std::any_of(deferred.begin(), deferred.end(),
                                        [&](const Pending& d) { return d.id == change.id; });
    if (touchWaits || !Apply(change)) deferred.push_back(change);
  }
  pending_ = std::move(deferred);
}

bool Touchscreen::Apply(const Pending& change) {
  if (change.change == Change::Begin) {
    touches_.push_back({change.id, TouchPhase::Began, change.position, change.position, {}, change.time,
                        change.time});
    return true;
  }
  Touch* touch = Find(change.id);
  // True means the change is done with, so one for a missing or finished touch is dropped rather
  // than deferred.
  if (touch == nullptr || Finished(touch->phase)) return true;
  if (change.change == Change::Move) {
    touch->delta += change.position - touch->position;
    touch->position = change.position;
    touch->time = change.time;
    // A touch that begins and moves in the same frame stays Began, so its start is not hidden; its
    // delta still counts the move.
    if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
    return true;
  }
  // A touch begun in this frame must report Began before it can end: the end waits one frame, so no tap is lost.
  if (touch->phase == TouchPhase::Began) return false;
  touch->phase = change.change == Change::End ? TouchPhase::Ended : TouchPhase::Canceled;
  touch->time = change.time;
  return true;
}

void Touchscreen::Remove() {
  present_ = false;
  for (const Touch& touch : touches_) {
    if (!Finished(touch.phase)) Cancel(touch.id);
  }
  // Touches not yet begun are dropped unreported; their queued moves and ends then find no touch
  // in Apply and do nothing.
  std::erase_if(pending_, [](const Pending& p) { return p.change == Change::Begin; });
}

}  // namespace Kelvox::Platform
