#pragma once
// The own name plate above the player's head, as the shell drives it: the own name, level, guild and PvP mode,
// and the point above the head the own chat bubble uses. The actors library's plate derives from this and
// registers itself (its factory adds it to the walker's object and initializes it); the Null shows nothing and
// has no anchor, so the own chat bubble has no place rather than the world's origin.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Vec3.h"

namespace Kelvox::Network {

class OriginalPlayerTextTailPort {
 public:
  class Null;

  virtual ~OriginalPlayerTextTailPort() = default;

  virtual void SetName(const std::string& name) = 0;
  virtual void SetLevel(int32_t level) = 0;
  // None (or empty) hides the guild line.
  virtual void SetGuild(const std::optional<std::string>& guild) = 0;
  // The own PK mode (touch layout only shows it).
  virtual void SetPvpMode(int32_t mode) = 0;
  // The world point above the own head; none without a plate.
  virtual std::optional<Platform::Vec3> Anchor() const = 0;
  // Removes the plate.
  virtual void Dispose() = 0;

 protected:
  OriginalPlayerTextTailPort() = default;
  OriginalPlayerTextTailPort(const OriginalPlayerTextTailPort&) = default;
  OriginalPlayerTextTailPort& operator=(const OriginalPlayerTextTailPort&) = default;
};

class OriginalPlayerTextTailPort::Null final : public OriginalPlayerTextTailPort {
 public:
  void SetName(const std::string&) override {}
  void SetLevel(int32_t) override {}
  void SetGuild(const std::optional<std::string>&) override {}
  void SetPvpMode(int32_t) override {}
  std::optional<Platform::Vec3> Anchor() const override { return std::nullopt; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
