#pragma once
// What the local game server plays when a character is selected and enters the world. Tests replace it to
// script the packets around the main character and the game phase; a game port may have a script of its own,
// so that a warp there lands on another map.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/RosterCharacter.h"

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
  // Where the character enters, in server centimetres; its roster place when unset. The roster keeps its place.
  struct Point {
    int32_t X = 0;
    int32_t Y = 0;
  };
  std::optional<Point> Place{};

  // The character as it enters by this script: moved to the script's place when it names one.
  RosterCharacter Entering(RosterCharacter character) const;

  // A welcome line before the main character, the skill group before the main actor, then a player who
  // greets, a shopkeeper and the character's points, and map 1.
  static EntryScript Default();
};

}  // namespace Kelvox::DevServer
