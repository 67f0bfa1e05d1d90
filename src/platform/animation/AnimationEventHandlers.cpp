/*
 * Binds handlers to function names and calls them when an event arrives. Groups own the handlers,
 * while slots_ is a hash index over the groups that also caches what Send needs first. Refresh
 * must therefore follow a change to a group's entries, and Index a change to the list of groups.
 * While sending_ is above 0, removals only set marks, and Compact does the erasing later.
 */
#include "platform/animation/AnimationEventHandlers.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <exception>

#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

size_t SlotOf(const AnimationEventKey& key, size_t mask) {
  const uint64_t mixed = (key.head + std::rotl(key.tail, 23) + key.length) * 0x9E3779B97F4A7C15ull;
  // The multiplication carries differences upwards, so the slot number is taken from the upper
  // bits of the product.
  return static_cast<size_t>(mixed >> 40) & mask;
}

// Kept out of the send loop, which stays small for the common case of handlers that do not throw.
[[gnu::noinline, gnu::cold]] void ReportFailure(std::string_view function, std::string_view objectName,
                                                const std::exception& error) {
  Log::Error(fmt::format("Animation event {} on {} failed: {}", function, objectName, error.what()));
}

}  // namespace

inline const AnimationEventHandlers::Slot* AnimationEventHandlers::Find(const AnimationEventKey& key,
                                                                       std::string_view function) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  // The probe wraps around at the end of the table. It ends because the table is larger than the
  // number of groups, so an empty slot always turns up.
  for (size_t slot = SlotOf(key, mask);; slot = (slot + 1) & mask) {
    const Slot& probe = slots_[slot];
    if (probe.group == nullptr) return nullptr;
    if (probe.key == key && (key.Exact() || probe.group->function == function)) return &probe;
  }
}

void AnimationEventHandlers::Index() {
  // Five groups ask for 20 slots and get 32; up to four groups get the minimum of 16.
  slots_.assign(std::bit_ceil(std::max<size_t>(16, groups_.size() * 4)), Slot{});
  const size_t mask = slots_.size() - 1;
  for (const auto& group : groups_) {
    size_t slot = SlotOf(group->key, mask);
    while (slots_[slot].group != nullptr) slot = (slot + 1) & mask;
    // Refresh writes to the slot stored in the group, so this must be set first.
    group->slot = slot;
    Refresh(*group);
  }
}

void AnimationEventHandlers::Refresh(const Group& group) {
  const bool firstLive = !group.entries.empty() && !group.entries.front().removed;
  slots_[group.slot] = Slot{group.key, const_cast<Group*>(&group),
                            firstLive ? group.entries.front().handler.get() : nullptr, group.entries.size()};
}

uint64_t AnimationEventHandlers::Add(std::string function, Handler handler) {
  const uint64_t id = nextId_++;
  // Taken before the name is moved into a new group.
  const AnimationEventKey key = AnimationEventKey::Of(function);
  const Slot* found = Find(key, function);
  Group* group = found != nullptr ? found->group : nullptr;
  if (group == nullptr) {
    groups_.push_back(std::make_unique<Group>(Group{key, std::move(function), {}, 0}));
    group = groups_.back().get();
    Index();
  }
  group->entries.push_back(Entry{std::make_unique<Handler>(std::move(handler)), id, false});
  Refresh(*group);
  return id;
}

void AnimationEventHandlers::Remove(uint64_t id) {
  for (const auto& group : groups_) {
    for (Entry& entry : group->entries) {
      if (entry.id != id) continue;
      // The mark alone stops later calls; removals_ tells Compact that there is something to
      // erase.
      entry.removed = removals_ = true;
      Refresh(*group);
    }
  }
  // A running Send walks the entries by index, so they may not shift until the outermost one has
  // finished.
  if (sending_ == 0) Compact();
}

void AnimationEventHandlers::Compact() {
  if (!removals_) return;
  for (const auto& group : groups_) std::erase_if(group->entries, [](const Entry& entry) { return entry.removed; });
  std::erase_if(groups_, [](const auto& group) { return group->entries.empty(); });
  // Slots still point at erased groups and at old first handlers, so the whole index is rebuilt.
  Index();
  removals_ = false;
}

size_t AnimationEventHandlers::Send(const AnimationEvent& event, std::string_view objectName) {
  // A handler removed meanwhile (even the one running) is only marked, and dropped after the outermost call, so the
  // function being called stays where it is; handlers added meanwhile sit past `count`. The slot is read once,
  // before any handler can rebuild the index. Nothing is allocated or reference-counted per call.
  const std::string& function = event.Function();
  const Slot* slot = Find(AnimationEventKey::Of(function), function);
  if (slot == nullptr) return 0;
  Group* group = slot->group;
  Handler* first = slot->first;
  const size_t count = slot->count;
  ++sending_;
  size_t ran = 0;
  for (size_t i = 0; i < count; ++i) {
    // The first handler comes from the slot's copy. Later entries are read again at their turn,
    // since an earlier handler may have removed them or made the list grow.
    Handler* handler = i == 0 ? first : group->entries[i].removed ? nullptr : group->entries[i].handler.get();
    if (handler == nullptr) continue;
    ++ran;
    try {
      (*handler)(event);
    } catch (const std::exception& error) {
      ReportFailure(function, objectName, error);
    }
  }
  if (--sending_ == 0 && removals_) Compact();
  return ran;
}

}  // namespace Kelvox::Platform
