#pragma once
// The minimap and the map atlas, with guild land and quest signals, as the shell, the guild window and the
// actor registry use them. The social library's minimap derives from this; the Null shows no map and knows
// no plot.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Vec3.h"
#include "protocol/GuildPlot.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineMinimapPort {
 public:
  class Null;

  virtual ~OnlineMinimapPort() = default;

  // The map atlas is shown.
  virtual bool AtlasOpen() const = 0;
  // At least one guild plot is known on this map.
  virtual bool HasGuildPlots() const = 0;
  // Opens the atlas on the own guild's land.
  virtual void ShowGuildPlots() = 0;
  // The own guild's plot holding the world point; a plot of all zeros for none.
  virtual GuildPlot OwnPlotAt(Platform::Vec3 point) const = 0;
  // The quest dialog's map tags ("ADDMAPSIGNAL", "CLEARMAPSIGNAL", "SETCMAPPOS"), x and y in server units;
  // any other command changes nothing.
  virtual void QuestSignal(std::string_view command, float x, float y) = 0;
  // Adds or updates the plots that lie inside this map.
  virtual void ReceiveGuildLand(std::span<const GuildPlot> plots) = 0;
  // Relabels that guild's plots.
  virtual void GuildLandNameChanged(uint32_t guildId) = 0;
  virtual void Tick() = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

  // Set by the shell; an unset hook answers 0 or none.
  std::function<uint32_t()> OwnGuild{};
  std::function<std::optional<std::string>(uint32_t guildId)> ResolveGuildName{};

 protected:
  OnlineMinimapPort() = default;
  OnlineMinimapPort(const OnlineMinimapPort&) = default;
  OnlineMinimapPort& operator=(const OnlineMinimapPort&) = default;
};

class OnlineMinimapPort::Null final : public OnlineMinimapPort {
 public:
  bool AtlasOpen() const override { return false; }
  bool HasGuildPlots() const override { return false; }
  void ShowGuildPlots() override {}
  GuildPlot OwnPlotAt(Platform::Vec3) const override { return {}; }
  void QuestSignal(std::string_view, float, float) override {}
  void ReceiveGuildLand(std::span<const GuildPlot>) override {}
  void GuildLandNameChanged(uint32_t) override {}
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
