#pragma once
// The toolbar and sheets of actions on the targeted player, and the PvP mode sheet, as the shell drives them.
// The social library's panel derives from this and follows the actor registry's target itself; the Null
// shows nothing.

#include <cstdint>
#include <string_view>

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlinePlayerActionsPort {
 public:
  class Null;

  virtual ~OnlinePlayerActionsPort() = default;

  // A player actor became the target.
  virtual void Select(uint32_t vid, std::string_view name) = 0;
  // The target was cleared or is no player.
  virtual void Deselect() = 0;
  // The duel state with that player changed; 0 for the own PK mode, alignment or empire.
  virtual void Refresh(uint32_t vid) = 0;
  // Opens or closes the PvP options while social actions are allowed.
  virtual void ToggleOptions() = 0;
  virtual void Tick(bool allowKeys) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  // Also drops every subscription the panel holds.
  virtual void Dispose() = 0;

 protected:
  OnlinePlayerActionsPort() = default;
  OnlinePlayerActionsPort(const OnlinePlayerActionsPort&) = default;
  OnlinePlayerActionsPort& operator=(const OnlinePlayerActionsPort&) = default;
};

class OnlinePlayerActionsPort::Null final : public OnlinePlayerActionsPort {
 public:
  void Select(uint32_t, std::string_view) override {}
  void Deselect() override {}
  void Refresh(uint32_t) override {}
  void ToggleOptions() override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
