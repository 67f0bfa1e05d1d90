/*
 * Builds a clip from its JSON record and keeps its events sorted. FromRecord checks the length and
 * each event's function name before it constructs anything, so a bad record throws and yields no
 * clip; the constructor itself checks nothing.
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>

#include "platform/assets/JsonRecord.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

AnimationClip::AnimationClip(float length, bool loop, std::vector<AnimationEventDefinition> events)
    : length_(length), loop_(loop), events_(std::move(events)) {
  // Animator::Step walks the events in this order and sorts nothing itself, so handlers would be
  // called out of order without it.
  std::ranges::stable_sort(events_, {}, &AnimationEventDefinition::time);
}

std::unique_ptr<AnimationClip> AnimationClip::FromRecord(const JsonRecord& record) {
  const float length = record.Float("length");
  if (length < 0) throw Error(ErrorKind::Json, "an animation clip cannot have a negative length");
  std::vector<AnimationEventDefinition> events = record.List("events", [](const JsonRecord& event) {
    AnimationEventDefinition definition{event.Float("time"), event.Text("function"), event.Int("intParameter"),
                                        event.Float("floatParameter"), event.Text("stringParameter")};
    if (definition.function.empty()) throw Error(ErrorKind::Json, "an animation event must name its function");
    return definition;
  });
  return std::make_unique<AnimationClip>(length, record.Bool("loop"), std::move(events));
}

}  // namespace Kelvox::Platform
