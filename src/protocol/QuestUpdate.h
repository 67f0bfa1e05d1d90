#pragma once
// A change of one quest in the journal. Flags tells which fields the server sent; the others are empty or 0
// and mean "not sent", not "cleared".

#include <cstdint>
#include <string>

namespace Kelvox::Network {

struct QuestUpdate {
  static constexpr uint8_t BeginFlag = 1;  // with Begin false: the quest ended
  static constexpr uint8_t TitleFlag = 2;
  static constexpr uint8_t ClockFlag = 4;
  static constexpr uint8_t SecondsFlag = 8;
  static constexpr uint8_t CounterFlag = 16;
  static constexpr uint8_t CountFlag = 32;
  static constexpr uint8_t IconFlag = 64;

  uint16_t Index = 0;
  uint16_t Category = 0;
  uint8_t Flags = 0;
  bool Begin = false;
  std::string Title{};
  std::string Clock{};
  std::string Counter{};
  std::string Icon{};
  int32_t Seconds = 0;
  int32_t Count = 0;

  friend bool operator==(const QuestUpdate&, const QuestUpdate&) = default;
};

}  // namespace Kelvox::Network
