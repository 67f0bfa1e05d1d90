#pragma once
// The storage window (and the item-mall depot) as the shell routes to it. The items library's storage panel
// derives from this; the Null opens nothing and takes no server command.

#include <string_view>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineStoragePort {
 public:
  class Null;

  virtual ~OnlineStoragePort() = default;

  // Takes "ShowMeSafeboxPassword", "ShowMeMallPassword" and "CloseSafebox"; false for any other text.
  virtual bool Command(std::string_view text) = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  virtual void Tick(bool alive) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  // Closes without sending anything and removes the window.
  virtual void Dispose() = 0;

 protected:
  OnlineStoragePort() = default;
  OnlineStoragePort(const OnlineStoragePort&) = default;
  OnlineStoragePort& operator=(const OnlineStoragePort&) = default;
};

class OnlineStoragePort::Null final : public OnlineStoragePort {
 public:
  bool Command(std::string_view) override { return false; }
  void Receive(const WorldEvent&) override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
