// The server's "PlayMusic" lines and the touch menu's change of character, on the world side's own panels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldPanelFixture.h"

namespace Kelvox::Network::Testing {
namespace {

class WorldMusicCommandTest : public WorldPanelFixture {};

TEST_F(WorldMusicCommandTest, PlayMusicPlaysTheNamedClipOrTheDefault) {
  BuildScene(false);
  Enter();
  struct Case {
    const char* line;
    const char* playing;
    const char* expected;
  };
  const std::vector<Case> table{
      {"PlayMusic 1 town.mp3", "battle.mp3", "Audio/town"},
      {"PlayMusic 0 town.mp3", "battle.mp3", "Audio/kvbg"},
      {"PlayMusic 1", "battle.mp3", "Audio/kvbg"},
      {"PlayMusic  1   town.mp3", "battle.mp3", "Audio/town"},
      // Only the name after the last separator is a key: the path goes nowhere.
      {"PlayMusic 1 ..\\..\\battle.mp3", "town.mp3", "Audio/battle"},
      {"PlayMusic", "town.mp3", "Audio/town"},
      {"playmusic 1 battle.mp3", "town.mp3", "Audio/town"},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.line);
    mapAudio->SetFieldMusic(std::string_view(row.playing), 1);
    panel->HandleServerCommand(row.line);
    EXPECT_EQ(ClipOf(mapAudio->Music()), row.expected);
  }
}

TEST_F(WorldMusicCommandTest, ChangeCharacterSendsThePhaseSelectAtMostOncePerTwelveSeconds) {
  BuildScene(true);
  Enter();
  panel->InvokeTouchCommand(Command::ChangeCharacter);
  Frames(1, 6);
  panel->InvokeTouchCommand(Command::ChangeCharacter);
  EXPECT_EQ(SentChat(), std::vector<std::string>{"/phase_select"});
  Frames(1, 6.5);
  panel->InvokeTouchCommand(Command::ChangeCharacter);
  EXPECT_EQ(SentChat(), std::vector<std::string>{"/phase_select"}) << "12.5 s after the first press";
  // Dead, the change of character still goes.
  Frames(1, 12);
  ReceiveDeath();
  panel->InvokeTouchCommand(Command::ChangeCharacter);
  EXPECT_EQ(SentChat(), std::vector<std::string>{"/phase_select"});
}

}  // namespace
}  // namespace Kelvox::Network::Testing
