#pragma once
// The guild window, its wars and building placement as the shell and the actor registry use them (touch
// only). The social library's guild panel derives from this; the Null is in no guild and at war with nobody.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"
#include "protocol/GuildPlot.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::World {
class WorldMap;
class WorldWalker;
}  // namespace Kelvox::World

namespace Kelvox::Network {

class OnlineInventoryPort;

class OnlineGuildPort {
 public:
  class Null;

  // World point -> the own guild's plot holding it; a plot of all zeros for none.
  using PlotAt = std::function<GuildPlot(Platform::Vec3 point)>;

  virtual ~OnlineGuildPort() = default;

  // A war with that guild is running; false for guild 0 or an unknown guild.
  virtual bool AtWarWith(uint32_t guildId) const = 0;
  // What the window needs to offer the guild-land atlas.
  virtual void SetLandAtlas(std::function<bool()> hasPlots, std::function<void()> open) = 0;
  // What building placement needs; the bag, map and walker outlive the panel.
  virtual void ConfigureBuilding(OnlineInventoryPort& bag, World::WorldMap& map, World::WorldWalker& walker,
                                 PlotAt ownPlotAt) = 0;
  // A guild building was placed from the server's word: confirms a pending construction of that recipe there.
  virtual void BuildingShown(int32_t itemNumber, Platform::Vec3 position) = 0;
  // Screen point in pixels; true whenever a building is being placed (the tap is taken).
  virtual bool TryBuildingPointer(Platform::Vec2 screen) = 0;
  // Remembers another guild's name for the war list.
  virtual void GuildName(uint32_t guildId, std::string_view name) = 0;
  virtual void RefreshLandAtlas() = 0;
  virtual void Receive(const WorldEvent& event, uint32_t ownVid) = 0;
  // Closes when open; opens only while social actions are allowed.
  virtual void Toggle() = 0;
  virtual void Tick() = 0;
  // The window while open, the invitation while shown.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineGuildPort() = default;
  OnlineGuildPort(const OnlineGuildPort&) = default;
  OnlineGuildPort& operator=(const OnlineGuildPort&) = default;
};

class OnlineGuildPort::Null final : public OnlineGuildPort {
 public:
  bool AtWarWith(uint32_t) const override { return false; }
  void SetLandAtlas(std::function<bool()>, std::function<void()>) override {}
  void ConfigureBuilding(OnlineInventoryPort&, World::WorldMap&, World::WorldWalker&, PlotAt) override {}
  void BuildingShown(int32_t, Platform::Vec3) override {}
  bool TryBuildingPointer(Platform::Vec2) override { return false; }
  void GuildName(uint32_t, std::string_view) override {}
  void RefreshLandAtlas() override {}
  void Receive(const WorldEvent&, uint32_t) override {}
  void Toggle() override {}
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
