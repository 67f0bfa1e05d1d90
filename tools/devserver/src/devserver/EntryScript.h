#pragma once
// What the local game server plays when a character is selected and enters the world. Tests replace it to
// script the packets around the main character and the game phase.

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvox::DevServer {

struct EntryScript {
  static constexpr uint8_t ShortMainCharacter = 113;
  static constexpr uint8_t MainCharacterWithMusic = 137;
  static constexpr uint8_t MainCharacterWithVolume = 138;

  // Whole packets (header first) sent after the selection, before the main character.
  std::vector<std::vector<uint8_t>> BeforeMain{};
  // Which of the three main-character packets to send.
  uint8_t MainHeader = ShortMainCharacter;
  std::string Music{};
  float MusicVolume = 1.0f;
  uint8_t SkillGroup = 0;
  // Whole packets sent once the client asked to enter, before the main actor, the map command and phase 5.
  std::vector<std::vector<uint8_t>> BeforePlaying{};
  // The world around the player, sent right after the main actor: other actors, their names, chat, points.
  std::vector<std::vector<uint8_t>> AfterMainActor{};
  // The map the "TamskWorldMap" line names; no line is sent when the name is empty.
  int32_t MapIndex = 0;
  std::string MapName{};

  // A welcome line before the main character, the skill group before the main actor, then a player who
  // greets, a shopkeeper and the character's points, and map 1.
  static EntryScript Default();
};

}  // namespace Kelvox::DevServer
