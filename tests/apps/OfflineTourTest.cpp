/*
 * Runs the client's offline tour as a child process and compares its output with text put together
 * from Walk and MapList. Walk holds the part that is the same in every language, and MapList fills
 * in the map titles of the language under test. No server is started. The tests cover a direct
 * run, a run through the demo script, and two starts that must fail.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apps/ChildProcess.h"
#include "support/TestPaths.h"

namespace Kelvox::Testing {
namespace {

using Finished = ChildProcess::Finished;

std::string Content() { return (SourceDir() / "content/dev").string(); }

// The tour's lines up to the map list, in any language: positions, motions and strike counts do not depend on it.
std::string Walk() {
  // Each line starts where the one before it ended: 12800 to 13400, then 14600, then 14796. The
  // reset goes back to the first position and sets the strike count to 0 again.
  return "Map: kelvox_map_a1 is open; the player stands at 12800,25600.\n"
         "Walked: 12800,25600 -> 13400,25600 (walk)\n"
         "Ran: 13400,25600 -> 14600,25600 (run)\n"
         "Clicked ahead: 14600,25600 -> 14796,25600 (run)\n"
         "Space 1: 14796,25600 (attack), the dummy struck 1 time.\n"
         "Space 2: 14796,25600 (attack), the dummy struck 2 times.\n"
         "Space 3: 14796,25600 (attack), the dummy struck 3 times.\n"
         "Dummy struck 3 times.\n"
         "Emotion dance1: 14796,25600 (emotion)\n"
         "Reset: 14796,25600 -> 12800,25600 (stand), the dummy struck 0 times.\n";
}

// The lines from F6 on, with the two maps' titles in the tour's language.
std::string MapList(const std::string& here, const std::string& other) {
  // Each title is used twice: the current map in the list and in the location line, the other map
  // in the list and on the button pressed.
  return fmt::format(
      "F6: the map list shows \"{0}\" (here), \"{1}\".\n"
      "Location: {0} / 12800, 25600 (cm pe server)\n"
      "Pressed \"{1}\": kelvox_map_b1 is open; the player stands at 57600,6400 (stand).\n",
      here, other);
}

TEST(OfflineTourTest, WalksTheDevelopmentMapTheSameWayEveryRun) {
  const std::vector<std::string> command{(BinaryDir() / "bin" / "kelvox-client").string(), "--offline", "--content",
                                         Content()};
  const Finished run = ChildProcess::RunToEnd(command, ChildProcess::Environment());

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, Walk() + MapList("Test Valley", "Training Meadow"));
  // A second run with the same command must print the same bytes, so timing must not show in the
  // output.
  EXPECT_EQ(ChildProcess::RunToEnd(command, ChildProcess::Environment()).output, run.output);
}

TEST(OfflineTourTest, TheDemoScriptRunsTheTourInTheLanguageItIsGiven) {
  // An inherited value is dropped first, so the script gets only the folder of this build.
  std::vector<std::string> environment = ChildProcess::Environment({"KELVOX_PREBUILT"});
  environment.push_back("KELVOX_PREBUILT=" + (BinaryDir() / "bin").string());
  const Finished run =
      ChildProcess::RunToEnd({(SourceDir() / "scripts/run-offline").string(), "-kelvo-language=ro"}, environment);

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, Walk() + MapList("Valea de probă", "Poiana de antrenament"));
}

TEST(OfflineTourTest, RefusesALanguageItDoesNotSpeakAndContentThatIsNotThere) {
  const std::string client = (BinaryDir() / "bin" / "kelvox-client").string();
  const Finished unknown =
      ChildProcess::RunToEnd({client, "--offline", "--content", Content(), "-kelvo-language=xx"}, ChildProcess::Environment());
  // The two failures have different statuses: 2 for a language the client refuses, 1 for content
  // it cannot load.
  EXPECT_EQ(unknown.status, 2) << "no first-run overlay may wait for a choice nobody makes";
  EXPECT_EQ(unknown.output, "");

  // The folder exists but has nothing in it, so the run fails on the content and not on the path.
  const TemporaryFolder empty;
  const Finished missing =
      ChildProcess::RunToEnd({client, "--offline", "--content", empty.Path().string()}, ChildProcess::Environment());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("The client could not run:"), std::string::npos) << missing.output;
}

}  // namespace
}  // namespace Kelvox::Testing
