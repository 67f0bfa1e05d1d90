#pragma once
// The clip-event handlers bound on one scene object, by function name, in binding order. Unbinding during a call
// is safe: a removed handler does not run again, and handlers bound during a call wait for the next event.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationEvent.h"

namespace Kelvox::Platform {

class AnimationEventHandlers {
 public:
  using Handler = std::function<void(const AnimationEvent&)>;

  uint64_t Add(std::string function, Handler handler);
  void Remove(uint64_t id);
  // The number of handlers that ran.
  size_t Send(const AnimationEvent& event, std::string_view objectName);

 private:
  struct Entry {
    uint64_t id;
    std::string function;
    // On the heap, so it stays put while the list grows during a call.
    std::unique_ptr<Handler> handler;
    bool removed = false;
  };
  void Compact();
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  int sending_ = 0;
  bool removals_ = false;
};

}  // namespace Kelvox::Platform
