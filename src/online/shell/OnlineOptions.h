#pragma once
// The touch layout's settings window, in its place in the shell. The shell creates it at world entry with touch
// controls only, routes the Options and PotionOptions commands and server commands to it, ticks it, and reads
// it for the automatic potions and looting. The window itself (volumes, camera, the potion and loot switches,
// the interaction blocks) and the device preferences are not built yet and fill this class in place. What is
// here already: whether the window shows, the automatic potion and loot settings at their first-start values
// (SetAutoPotion and SetAutoLootEnabled stand for the window's switches and sliders), and the server's
// "setblockmode" answer with the block mask it carries. Main thread only.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::World {
class WarriorPlayer;
}  // namespace Kelvox::World

namespace Kelvox::Network {

class OnlineSession;

class OnlineOptions {
 public:
  static constexpr std::string_view BlockModeCommand = "setblockmode ";
  static constexpr int32_t DefaultHpThreshold = 50;
  static constexpr int32_t DefaultSpThreshold = 35;
  static constexpr int32_t LowestThreshold = 1;
  static constexpr int32_t HighestThreshold = 99;
  static constexpr int32_t HighestBlockMode = 255;

  OnlineOptions(Platform::Element& document, OnlineSession& session, World::WarriorPlayer& player);

  void Toggle();
  // Shows the window at its potion section.
  void OpenPotions();
  bool Showing() const { return showing_; }
  // The threshold percent of the resource while its automatic potion is on, else 0.
  int32_t PotionThreshold(bool mana) const;
  // The threshold is kept within LowestThreshold..HighestThreshold.
  void SetAutoPotion(bool mana, bool on, int32_t threshold);
  bool AutoLootEnabled() const { return autoLoot_; }
  void SetAutoLootEnabled(bool enabled) { autoLoot_ = enabled; }
  // Takes every "setblockmode …"; a mask of 0..255 replaces the one held. False for any other text.
  bool Command(std::string_view text);
  // The block mask the server last sent; none before its first.
  std::optional<int32_t> BlockMode() const { return blockMode_; }
  void Tick();
  bool Blocks(const Platform::Element& element) const;
  void Dispose();

 private:
  struct AutoPotion {
    bool on = false;
    int32_t threshold = 0;
  };

  bool showing_ = false;
  bool autoLoot_ = false;
  AutoPotion hp_{false, DefaultHpThreshold};
  AutoPotion sp_{false, DefaultSpThreshold};
  std::optional<int32_t> blockMode_{};
};

}  // namespace Kelvox::Network
