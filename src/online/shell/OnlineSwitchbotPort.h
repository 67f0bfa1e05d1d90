#pragma once
// The bonus switcher window as the shell drives it (touch only). The trade library's switcher derives from
// this; the Null never opens.

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineSwitchbotPort {
 public:
  class Null;

  virtual ~OnlineSwitchbotPort() = default;

  // Closes when open or picking; opens only while social actions are allowed.
  virtual void Toggle() = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  virtual void Tick() = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineSwitchbotPort() = default;
  OnlineSwitchbotPort(const OnlineSwitchbotPort&) = default;
  OnlineSwitchbotPort& operator=(const OnlineSwitchbotPort&) = default;
};

class OnlineSwitchbotPort::Null final : public OnlineSwitchbotPort {
 public:
  void Toggle() override {}
  void Receive(const WorldEvent&) override {}
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
