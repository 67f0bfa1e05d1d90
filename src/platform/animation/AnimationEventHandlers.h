#pragma once
// The clip-event handlers bound on one scene object, by function name, in binding order. Unbinding during a call
// is safe: a removed handler does not run again, and handlers bound during a call wait for the next event.
// Handlers are grouped by name behind a small open-addressing index on the name's key, so a send finds its group
// with one probe in the usual case, compares no strings for names of up to 16 bytes, and allocates nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationEvent.h"
#include "platform/animation/AnimationEventKey.h"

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
    // On the heap, so it stays put while the list grows during a call.
    std::unique_ptr<Handler> handler;
    uint64_t id;
    bool removed = false;
  };
  struct Group {
    AnimationEventKey key;
    std::string function;
    std::vector<Entry> entries;
    size_t slot = 0;
  };
  // The group's key, and what a send needs before its first call, so that the usual single handler is reached
  // without going through the group: the number of entries and the first one unless it is removed.
  struct Slot {
    AnimationEventKey key;
    Group* group = nullptr;
    Handler* first = nullptr;
    size_t count = 0;
  };
  const Slot* Find(const AnimationEventKey& key, std::string_view function) const;
  void Index();
  void Refresh(const Group& group);
  void Compact();

  // Groups live on the heap, so a send keeps its group while handlers bind new names.
  std::vector<std::unique_ptr<Group>> groups_;
  // Power-of-two table, at most a quarter full; the key sits in the slot so a probe reads one line.
  std::vector<Slot> slots_;
  uint64_t nextId_ = 1;
  int sending_ = 0;
  bool removals_ = false;
};

}  // namespace Kelvox::Platform
