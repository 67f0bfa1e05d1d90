#pragma once
// The server's chat command "TamskWorldMap <index> <map> <x> <y>", which tells an entering client which map it
// is on and where. The map name is only a key to look the map up by; nothing builds a path from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvox::Network {

struct WorldMapCommand {
  static constexpr std::string_view Word = "TamskWorldMap";
  static constexpr const char* InvalidMessage = "Invalid TamskWorldMap command.";

  int32_t Index = 0;
  std::string Map{};
  int32_t X = 0;
  int32_t Y = 0;

  // Whether a chat text is meant as this command: it starts with the word and a space.
  static bool Announces(std::string_view text);
  // The command, when the text splits on runs of spaces into exactly the word, an index of digits only from 1 to
  // 2,147,483,647, a map name and two int32 coordinates (each an optional sign and digits); nullopt otherwise.
  static std::optional<WorldMapCommand> Parse(std::string_view text);
};

}  // namespace Kelvox::Network
