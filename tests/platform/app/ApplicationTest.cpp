/*
 * Starts runtimes with different options and checks what Application and Screen report. The
 * options stand in for the command line and the environment, so a test controls both without
 * touching the process it runs in. For opening addresses, a small shell script takes the place of
 * the system's opener and leaves a file that shows which addresses reached it. Screen values are
 * changed through its setters and read back at once, with no frame in between.
 */
#include "platform/app/Application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/app/Screen.h"
#include "platform/core/Error.h"
#include "platform/core/RoundHalfEven.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

class ApplicationTest : public RuntimeFixture {};

TEST_F(ApplicationTest, ThePlatformOptionSelectsTheAndroidProfile) {
  struct Case {
    std::vector<std::string> arguments;
    PlatformKind expected;
  };
  // The platform name is matched without regard to case, the touch option alone does not change
  // the platform, and an unlisted name such as ios falls back to Desktop.
  const Case cases[] = {
      {{}, PlatformKind::Desktop},
      {{"-kelvo-touch"}, PlatformKind::Desktop},
      {{"-kelvo-platform=android"}, PlatformKind::Android},
      {{"-kelvo-platform=Android", "-kelvo-touch"}, PlatformKind::Android},
      {{"-kelvo-platform=ios"}, PlatformKind::Desktop},
  };
  for (const Case& c : cases) {
    RuntimeOptions options = Options();
    options.arguments = c.arguments;
    Start(options);
    EXPECT_EQ(Get<Application>().Platform(), c.expected);
    EXPECT_EQ(Get<Application>().CommandLineArgs().size(), c.arguments.size());
    // Ends this case's runtime before the next pass starts another with its own arguments.
    runtime_.reset();
  }
}

TEST_F(ApplicationTest, ReadsTheEnvironmentAndDataFolderOfItsOptions) {
  RuntimeOptions options = Options();
  options.environment["KELVO_SERVER_HOST"] = "127.0.0.5";
  Start(options);
  auto& app = Get<Application>();
  EXPECT_EQ(app.Environment("KELVO_SERVER_HOST"), "127.0.0.5");
  EXPECT_EQ(app.Environment("HOME"), std::nullopt);
  EXPECT_EQ(app.PersistentDataPath(), data_.Path() / "data");
  EXPECT_EQ(app.TargetFrameRate(), -1);
}

class OpenUrlTest : public RuntimeFixture {
 protected:
  // An opener program that appends its argument to a file, so a test sees exactly what was started.
  void StartWithOpener(bool display) {
    const auto script = data_.Path() / "opener.sh";
    // The address goes through printf's %s as a quoted argument, so percent signs, spaces and
    // dollar signs in it reach the file unchanged, one address to a line.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Opened().string() << "'\n";
    // The script needs its execute bit, or it could not be started as a program.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    RuntimeOptions options = Options();
    options.urlOpener = script.string();
    if (display) options.environment["DISPLAY"] = ":0";
    Start(options);
  }
  std::filesystem::path Opened() const { return data_.Path() / "opened.txt"; }
  // Gives an empty list when no opener has written the file.
  std::vector<std::string> OpenedLines() const {
    std::vector<std::string> lines;
    std::ifstream in(Opened());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(OpenUrlTest, WithADisplayOnlySecureAddressesAreOpenedAndAllAreRecorded) {
  StartWithOpener(true);
  auto& app = Get<Application>();
  // Only the first and fourth qualify. The scheme is matched in any case, and a line break
  // straight after "https:" does not pass for an address. The $(id) in the first must arrive as
  // plain text, which shows that no shell expands it.
  const std::vector<std::string> asked = {"https://kelvox.example/shop?a=1&b=$(id)", "http://kelvox.example/",
                                          "javascript:alert(1)", "HTTPS://upper.example/", "https:\n-bad"};
  for (const auto& url : asked) app.OpenUrl(url);
  // The openers are separate processes, so their output can be read only after they have ended.
  app.WaitForOpeners();
  EXPECT_EQ(std::vector<std::string>(app.OpenedUrls().begin(), app.OpenedUrls().end()), asked);
  EXPECT_EQ(app.LaunchedOpeners(), 2u);
  // The two openers run at the same time, so their lines may come in either order.
  std::vector<std::string> lines = OpenedLines();
  // Sorting is by byte value, where "H" comes before "h", hence asked[3] ahead of asked[0].
  std::ranges::sort(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{asked[3], asked[0]}));
}

TEST_F(OpenUrlTest, WithoutADisplayNothingIsStarted) {
  StartWithOpener(false);
  Get<Application>().OpenUrl("https://kelvox.example/");
  Get<Application>().WaitForOpeners();
  EXPECT_EQ(Get<Application>().OpenedUrls().size(), 1u);
  EXPECT_EQ(Get<Application>().LaunchedOpeners(), 0u);
  // The script creates this file on its first run, so its absence confirms that no opener ran.
  EXPECT_FALSE(std::filesystem::exists(Opened()));
}

TEST_F(ApplicationTest, ScreenStartsAtTheDesktopDefaultsAndTakesDeviceChanges) {
  Start();
  auto& screen = Get<Screen>();
  EXPECT_EQ(screen.Width(), 1280);
  EXPECT_EQ(screen.Height(), 720);
  EXPECT_EQ(screen.SafeArea(), (Rect{0, 0, 1280, 720}));
  EXPECT_EQ(screen.CurrentRefreshRate(), (RefreshRate{60, 1}));
  EXPECT_FALSE(screen.KeyboardVisible());
  screen.SetSize(2400, 1080);
  // Until a safe area is set, it covers the whole screen and follows each change of size.
  EXPECT_EQ(screen.SafeArea(), (Rect{0, 0, 2400, 1080}));
  screen.SetSafeArea({80, 0, 2240, 1080});
  screen.SetSize(2400, 1000);
  // Once set, the safe area is kept as given, even though its height of 1080 now exceeds the
  // screen's 1000.
  EXPECT_EQ(screen.SafeArea(), (Rect{80, 0, 2240, 1080}));
  screen.SetKeyboard(true, {0, 0, 2400, 400});
  EXPECT_EQ(screen.KeyboardArea().height, 400);
  screen.SetKeyboard(false, {0, 0, 2400, 400});
  // Hiding the keyboard clears its area, whatever rectangle is passed along.
  EXPECT_EQ(screen.KeyboardArea(), Rect{});
  EXPECT_THROW(screen.SetSize(0, 10), Error);
  // Only the two portrait directions are named, so the landscape ones keep their default, which is
  // allowed.
  screen.SetAllowedRotations({.portrait = false, .portraitUpsideDown = false});
  screen.SetScreenOrientation(Orientation::AutoRotation);
  EXPECT_FALSE(screen.AllowedRotations().portrait);
  EXPECT_TRUE(screen.AllowedRotations().landscapeRight);
  EXPECT_EQ(screen.ScreenOrientation(), Orientation::AutoRotation);
}

TEST_F(ApplicationTest, RefreshRateRatiosGiveTheirHertz) {
  struct Case {
    RefreshRate rate;
    float rounded;
  };
  // 60000/1001 is about 59.94 and rounds to 60; the other rates are whole already.
  for (const Case& c : {Case{{60000, 1001}, 60}, Case{{90, 1}, 90}, Case{{120, 1}, 120}, Case{{30, 1}, 30}}) {
    EXPECT_EQ(RoundHalfEven(static_cast<float>(c.rate.Value())), c.rounded);
  }
  // A zero denominator gives infinity rather than an error.
  EXPECT_TRUE(std::isinf((RefreshRate{60, 0}).Value()));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
