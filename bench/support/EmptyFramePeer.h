#pragma once
// The yardstick of a per-frame call: a panel-shaped interface whose one implementation does nothing and lives in
// its own source file, so the benchmark's calls through it stay real indirect calls that no compiler can inline
// or guess.

#include <cstdint>

#include "protocol/WorldEvent.h"

namespace Kelvox::Bench {

class FramePeer {
 public:
  virtual ~FramePeer() = default;
  virtual void Receive(const Network::WorldEvent& event, uint32_t ownVid) = 0;
  virtual void Tick() = 0;
};

// The empty implementation, one per program.
FramePeer& EmptyFramePeer();

}  // namespace Kelvox::Bench
