#pragma once
// The friends window and its friend requests as the shell and the player actions use them. The social
// library's friends panel derives from this; the Null has no friend, takes no request and never changes.

#include <string_view>

#include "platform/core/Signal.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineFriendsPort {
 public:
  class Null;

  virtual ~OnlineFriendsPort() = default;

  // Takes the server's friend requests ("messenger_auth " and a name); false for any other text.
  virtual bool Command(std::string_view text) = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  // Closes when shown; opens only while social actions are allowed.
  virtual void Toggle() = 0;
  virtual void Tick(bool allowKeys) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

  // Raised after the list or the pending requests change.
  Platform::Signal<> Changed;

 protected:
  OnlineFriendsPort() = default;
};

class OnlineFriendsPort::Null final : public OnlineFriendsPort {
 public:
  bool Command(std::string_view) override { return false; }
  void Receive(const WorldEvent&) override {}
  void Toggle() override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
