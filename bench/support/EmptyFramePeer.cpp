/*
 * Hands out one shared peer whose calls do nothing, built on the first call of its accessor.
 */
#include "support/EmptyFramePeer.h"

namespace Kelvox::Bench {

namespace {

class EmptyPeer final : public FramePeer {
 public:
  void Receive(const Network::WorldEvent&, uint32_t) override {}
  void Tick() override {}
};

}  // namespace

FramePeer& EmptyFramePeer() {
  static EmptyPeer peer;
  return peer;
}

}  // namespace Kelvox::Bench
