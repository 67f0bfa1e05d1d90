#pragma once
// The events that arrive while the player selects a character and enters the world, held until the entry is
// complete. What they hold in memory is capped: a server that floods the entry ends the session instead of
// filling the client's memory.

#include <cstddef>
#include <vector>

#include "protocol/WorldEvent.h"

namespace Kelvox::Network {

class EntryEvents {
 public:
  static constexpr size_t MaxBytes = 8 * 1024 * 1024;
  static constexpr const char* TooLargeMessage = "The world entry is too large.";

  // Keeps a copy of `event`. Past MaxBytes in all, everything held is released and Error(InvalidData) with
  // TooLargeMessage is raised.
  void Hold(const WorldEvent& event);
  const std::vector<WorldEvent>& Events() const { return events_; }
  size_t Bytes() const { return bytes_; }

  // The memory an event keeps alive: the record itself, its texts and whatever its pointers own.
  static size_t HeldBytes(const WorldEvent& event);

 private:
  std::vector<WorldEvent> events_;
  size_t bytes_ = 0;
};

}  // namespace Kelvox::Network
