#pragma once
// The gift box as the shell drives it (touch only); it hears from the server through commands only, so it has
// no world events. The trade library's gift box derives from this; the Null takes no command and never opens.

#include <string_view>

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineGiftsPort {
 public:
  class Null;

  virtual ~OnlineGiftsPort() = default;

  // Closes when open; opens on the first page only while social actions are allowed.
  virtual void Toggle() = 0;
  // Takes every text starting with "gift_"; false otherwise.
  virtual bool Command(std::string_view text) = 0;
  virtual void Tick() = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineGiftsPort() = default;
  OnlineGiftsPort(const OnlineGiftsPort&) = default;
  OnlineGiftsPort& operator=(const OnlineGiftsPort&) = default;
};

class OnlineGiftsPort::Null final : public OnlineGiftsPort {
 public:
  void Toggle() override {}
  bool Command(std::string_view) override { return false; }
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
