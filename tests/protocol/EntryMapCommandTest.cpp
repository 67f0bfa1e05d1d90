/*
 * Checks how a line of text becomes a world map command: which lines Parse accepts, with which
 * index, map name and coordinates, and which lines Announces recognises by their start. The two
 * are tested apart because a line can announce the command and still be refused as a whole, so a
 * caller can tell a malformed command from ordinary text.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/WorldMapCommand.h"

namespace Kelvox::Testing {
namespace {

using Network::WorldMapCommand;

struct CommandCase {
  const char* text;
  // nullopt means that Parse must refuse the text.
  std::optional<WorldMapCommand> expected;
};

std::optional<WorldMapCommand> Command(int32_t index, std::string map, int32_t x, int32_t y) {
  return WorldMapCommand{index, std::move(map), x, y};
}

TEST(EntryMapCommandTest, ParsesOnlyFivePartsWithAPositiveIndexAndInt32Coordinates) {
  // Runs of spaces count as one separator and a trailing space adds no part. A plus sign is fine
  // on a coordinate but not on the index, and the integer limits are tested on both sides: index
  // 2147483647 parses, 2147483648 does not.
  const std::vector<CommandCase> cases{
      {"TamskWorldMap 12 m -100 200", Command(12, "m", -100, 200)},
      {"TamskWorldMap  3   far_field  +5 -0", Command(3, "far_field", 5, 0)},
      {"TamskWorldMap 1 m 1 2 ", Command(1, "m", 1, 2)},
      {"TamskWorldMap 2147483647 m -2147483648 2147483647", Command(2147483647, "m", -2147483648, 2147483647)},
      // The name is a key like any other text; nothing here treats it as a path.
      {"TamskWorldMap 4 ../../etc 0 0", Command(4, "../../etc", 0, 0)},
      {"TamskWorldMap 0 m 1 2", std::nullopt},
      {"TamskWorldMap 007 m 1 2", Command(7, "m", 1, 2)},
      {"TamskWorldMap 12 m 5", std::nullopt},
      {"TamskWorldMap 12 m 5 6 7", std::nullopt},
      {"TamskWorldMap 1.5 m 1 2", std::nullopt},
      {"TamskWorldMap +5 m 1 2", std::nullopt},
      {"TamskWorldMap -5 m 1 2", std::nullopt},
      {"TamskWorldMap 2147483648 m 1 2", std::nullopt},
      {"TamskWorldMap 99999999999999999999 m 1 2", std::nullopt},
      {"TamskWorldMap 1 m 2147483648 0", std::nullopt},
      {"TamskWorldMap 1 m 0 -2147483649", std::nullopt},
      {"TamskWorldMap 1 m - 0", std::nullopt},
      {"TamskWorldMap 1 m +-1 0", std::nullopt},
      {"TamskWorldMap 1 m 1e3 0", std::nullopt},
      {"TamskWorldMap 1 m 1\t2 3", std::nullopt},  // only spaces separate the parts
      {"tamskworldmap 1 m 1 2", std::nullopt},
  };
  for (const CommandCase& row : cases) {
    SCOPED_TRACE(row.text);
    const std::optional<WorldMapCommand> command = WorldMapCommand::Parse(row.text);
    // Stops the test on a mismatch, because the checks below dereference both optionals.
    ASSERT_EQ(command.has_value(), row.expected.has_value());
    if (!command) continue;
    EXPECT_EQ(command->Index, row.expected->Index);
    EXPECT_EQ(command->Map, row.expected->Map);
    EXPECT_EQ(command->X, row.expected->X);
    EXPECT_EQ(command->Y, row.expected->Y);
  }
}

TEST(EntryMapCommandTest, OnlyTheWordAndASpaceAnnounceTheCommand) {
  // The space belongs to the match and nothing needs to follow it, so an incomplete command is
  // still announced.
  EXPECT_TRUE(WorldMapCommand::Announces("TamskWorldMap 0"));
  EXPECT_TRUE(WorldMapCommand::Announces("TamskWorldMap "));
  EXPECT_FALSE(WorldMapCommand::Announces("TamskWorldMap"));
  EXPECT_FALSE(WorldMapCommand::Announces("TamskWorldMapX 1 m 1 2"));
  EXPECT_FALSE(WorldMapCommand::Announces(" TamskWorldMap 1 m 1 2"));
}

}  // namespace
}  // namespace Kelvox::Testing
