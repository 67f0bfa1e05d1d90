#pragma once
// The skill window and quick-slot bar as the shell and the character sheet reach them. The actors library's
// skill window derives from this and registers itself; the Null shows no window and casts nothing.

#include <cstdint>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineSkillsPort {
 public:
  class Null;

  virtual ~OnlineSkillsPort() = default;

  // Events of vid 0 or the own vid; the window filters them itself.
  virtual void Receive(const WorldEvent& event, uint32_t ownVid) = 0;
  // allowInteraction: not paused, no panel open, not fishing or mining, no fishing rod held.
  virtual void Tick(bool allowInteraction) = 0;
  virtual void Toggle() = 0;
  // Inside the window or the quick bar.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  // Moves the skill list into host (closing the window), or back into the window for null.
  virtual void Embed(Platform::Element* host) = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineSkillsPort() = default;
  OnlineSkillsPort(const OnlineSkillsPort&) = default;
  OnlineSkillsPort& operator=(const OnlineSkillsPort&) = default;
};

class OnlineSkillsPort::Null final : public OnlineSkillsPort {
 public:
  void Receive(const WorldEvent&, uint32_t) override {}
  void Tick(bool) override {}
  void Toggle() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Embed(Platform::Element*) override {}
  void Dispose() override {}
};

}  // namespace Kelvox::Network
