#pragma once
// The character window's place in the shell. The shell creates it at world entry on both layouts, feeds it the
// own events, ticks it, routes the Character and Emotions commands to it and gives it the guild name. The window
// itself (its elements, tabs, attributes, emotions, the embedded skill list and quest journal) is not built yet
// and fills this class in place. What is here already: the point table of the own character, which the
// automatic potions read through NeedsPotion, the guild line's text, whether the window is open on which tab
// (so the shell's callers can be followed before there is a window), and the quest journal's hook that closes
// the window. The quest journal must outlive the window or see its Dispose first. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineInventoryPort;
class OnlineQuestsPort;
class OnlineSession;
class OnlineSkillsPort;

class OnlineCharacter {
 public:
  // Point numbers of the table.
  static constexpr int32_t Level = 1;
  static constexpr int32_t Hp = 5;
  static constexpr int32_t MaxHp = 6;
  static constexpr int32_t Sp = 7;
  static constexpr int32_t MaxSp = 8;
  static constexpr int32_t HpRecovery = 35;
  static constexpr int32_t SpRecovery = 36;
  static constexpr size_t TableSize = 255;
  // The automatic potions need the points up to the recoveries.
  static constexpr size_t PotionPoints = 37;
  static constexpr int32_t StatusTab = 0;
  static constexpr int32_t EmotionsTab = 2;

  OnlineCharacter(Platform::Element& document, OnlineSession& session, OnlineInventoryPort& inventory,
                  OnlineSkillsPort& skills, OnlineQuestsPort& quests, std::string ownName, int32_t level,
                  std::string portrait);
  // Disposes.
  ~OnlineCharacter();
  OnlineCharacter(const OnlineCharacter&) = delete;
  OnlineCharacter& operator=(const OnlineCharacter&) = delete;

  // Events of vid 0 or the own vid: CharacterStats replaces the table, CharacterPoint sets one point.
  void Receive(const WorldEvent& event, uint32_t ownVid);
  void Tick(bool allowKeys);
  void Toggle();
  // Closing returns to the status tab.
  void Close();
  void OpenEmotions();
  // None shows no guild line.
  void SetGuild(const std::optional<std::string>& guild);
  // The resource is below threshold percent of its maximum and nothing recovers it: threshold at least 1, a
  // table of at least PotionPoints points with HP at least 1, a maximum of at least 1, a current value not
  // negative and a recovery of 0 or less.
  bool NeedsPotion(bool mana, int32_t threshold) const;
  bool Blocks(const Platform::Element& element) const;
  // Closes the window and unhooks it from the quest journal.
  void Dispose();

  // 0 past the table.
  int64_t Point(int32_t point) const;
  bool IsOpen() const { return open_; }
  int32_t Tab() const { return tab_; }
  const std::string& GuildName() const { return guildName_; }

 private:
  // Never shorter than TableSize, so every point the sheet reads exists; `received` counts what the server sent.
  OnlineQuestsPort* quests_;
  std::vector<int64_t> points_;
  size_t received_ = TableSize;
  std::string guildName_{};
  bool open_ = false;
  int32_t tab_ = StatusTab;
};

}  // namespace Kelvox::Network
