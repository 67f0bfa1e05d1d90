#include <optional>
#include <string>
#include <vector>

#include "content/PatchBootstrap.h"
#include "content/PatchContent.h"
#include "online/shell/PanelFixture.h"
#include "platform/prefs/Preferences.h"

namespace Kelvox::Network::Testing {
namespace {

constexpr std::string_view VersionText = "Actualizarea necesită o versiune mai nouă a aplicației Tamsko.";
constexpr std::string_view Checking = "Se verifică actualizările…";

// The server refuses the game login with "VERSION". Under the Android profile patching is on: the patcher runs
// and the game host is stored and checked, so the login goes straight on. On the desktop there is no patcher.
class PanelVersionTest : public PanelFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool Android() const { return GetParam(); }
  void BuildAndRefuse() {
    PatchContent::ResetForTests();
    std::vector<std::string> arguments;
    if (Android()) arguments.push_back("-kelvo-platform=android");
    BuildTouch(arguments, [this] {
      if (Android()) CheckGameHost();
    });
    PatchBootstrap::Install();
    Frames(1);
    ASSERT_EQ(PatchBootstrap::Instance() != nullptr, Android());
    // The checked host needs no request; the first map is not in these packs, so the patcher waits for a retry.
    if (Android()) {
      ASSERT_NE(PatchBootstrap::Instance()->Screen().Status(), Checking);
    }
    world_.RefuseNextGameLogins(1, "VERSION");
    TypeCredentials(Login, Password);
    panel_->Connect();
    ASSERT_NE(panel_->Session(), nullptr) << Status();
    ASSERT_TRUE(UntilHandled(Kind::Failed));
  }
  // What the preferences file holds: only a save puts the host there.
  std::optional<std::string> SavedHost() const {
    return Platform::Preferences(DataFolder()).GetString(PatchBootstrap::HostPreference);
  }
};

TEST_P(PanelVersionTest, AVersionRefusalShowsItsTextAndWithPatchingChecksTheSameHostAgain) {
  BuildAndRefuse();
  EXPECT_EQ(Status(), VersionText);
  EXPECT_EQ(panel_->Session(), nullptr);
  EXPECT_TRUE(log_.Contains("Game session ended: VERSION"));
  if (Android()) {
    EXPECT_EQ(SavedHost(), panel_->ServerAddress()) << "the same host, stored and saved";
    EXPECT_EQ(PatchBootstrap::Instance()->Screen().Status(), Checking) << "the reload checks the host anew";
    EXPECT_FALSE(PatchContent::Checked(address_.Ip())) << "the reload drops the checked content";
  } else {
    EXPECT_EQ(SavedHost(), std::nullopt);
    EXPECT_EQ(Get<Platform::Preferences>().GetString(PatchBootstrap::HostPreference), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Patching, PanelVersionTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Android" : "Desktop"); });

}  // namespace
}  // namespace Kelvox::Network::Testing
