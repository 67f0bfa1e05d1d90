/*
 * Drives the patch check that stands in front of the login form, against a patch server run by the
 * fixture. The tests build the shell, often with a lambda that first publishes content or sets a
 * knob on the server, run frames until a condition holds, and then judge by the overlays, the
 * login form and PatchContent::Checked. The number of manifest requests tells who asked: the
 * patcher's own launch accounts for one, so a single check by the gate brings the total to two.
 * Without a patcher the check runs with no screen, and with patching off the roster comes straight
 * through.
 */
#include <string>

#include "online/shell/OnlinePatchGate.h"
#include "online/shell/PatchGateFixture.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Network::Testing {
namespace {

using PatchServer::PathKnob;

constexpr std::string_view NoAnswer = "Serverul de actualizări nu răspunde. Încearcă din nou.";
constexpr std::string_view Retry = "Încearcă din nou";

class PatchGateTest : public PatchGateFixture {
 protected:
  // The refusal stays in force until ClearKnob, so a test that wants its retry to succeed clears
  // it before the click.
  void RefuseManifest() { patch_.Server().SetKnob(std::string(Manifest), PathKnob{.status = 500}); }
  // Looks the overlay up anew in each poll, because there may be none yet; a button that exists
  // but is hidden does not count as offered.
  bool UntilRetryOffered() {
    return Drive([this] { return Overlay() != nullptr && Overlay()->Primary().Displayed(); });
  }
  bool UntilNoOverlay() {
    return Drive([this] { return Overlays().empty(); });
  }
};

TEST_F(PatchGateTest, ACheckedHostOpensTheFrontDoorAtOnce) {
  BuildAndroid([this] { CheckGameHost(); });
  EXPECT_TRUE(Overlays().empty());
  EXPECT_TRUE(LoginShown());
  EXPECT_EQ(RequestCount(Manifest), 1u) << "only the patcher's own launch asked";
}

TEST_F(PatchGateTest, AnUncheckedHostIsCheckedOnAScreenOfItsOwnBeforeTheFrontDoorOpens) {
  BuildAndroid([this] { Publish(); });
  PatchScreen* screen = Overlay();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Title(), CheckTitle);
  EXPECT_EQ(screen->Primary().Text(), Retry);
  EXPECT_FALSE(screen->Primary().Displayed());
  EXPECT_FALSE(PanelShown());

  ASSERT_TRUE(UntilNoOverlay());
  EXPECT_TRUE(LoginShown());
  EXPECT_TRUE(PatchContent::Checked(address_.Ip()));
  // One request from the launch and one from the gate's check.
  EXPECT_EQ(RequestCount(Manifest), 2u);
}

TEST_F(PatchGateTest, AFailedCheckOffersTheRetryWhichChecksTheSameHostOnANewScreen) {
  BuildAndroid([this] {
    Publish();
    RefuseManifest();
  });
  ASSERT_TRUE(UntilRetryOffered());
  // A Ref instead of a plain pointer, so that the test can ask after the click whether the screen
  // still exists.
  const Platform::Ref<PatchScreen> failed = Overlay();
  EXPECT_EQ(failed->Title(), CheckTitle);
  EXPECT_EQ(failed->Status(), NoAnswer);
  EXPECT_EQ(failed->DisplayedPercent(), PatchScreen::IndeterminatePercent);
  EXPECT_EQ(failed->Percentage(), PatchScreen::IndeterminateText);
  EXPECT_FALSE(PanelShown());
  Frames(5);
  EXPECT_EQ(RequestCount(Manifest), 2u) << "no retry until the player asks";

  patch_.Server().ClearKnob(Manifest);
  Platform::UiDriver(Patcher().Document().Root()).Click(failed->Primary());
  Frames(1);
  EXPECT_FALSE(failed) << "the failed screen is removed";
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(Overlay()->Title(), CheckTitle);
  ASSERT_TRUE(UntilNoOverlay());
  EXPECT_TRUE(LoginShown());
  const auto manifests = patch_.Server().RequestsFor(Manifest);
  // In order: the launch, the refused check, the retry. Index 2 is therefore the retry.
  ASSERT_EQ(manifests.size(), 3u);
  EXPECT_EQ(manifests[2].status, 200) << "the same host, asked again";
  EXPECT_TRUE(PatchContent::Checked(address_.Ip()));
}

// Driven on its own, over the panel's routines: the host's content is forgotten once the panel stands.
TEST_F(PatchGateTest, AGateAskedWhileOneRunsDoesNothing) {
  BuildAndroid([this] { CheckGameHost(); });
  // A host still known as checked would pass at once, and the gate would not be running when the
  // second request comes.
  PatchContent::Reset();
  Publish();
  OnlinePatchGate gate(*panel_);
  int first = 0;
  int second = 0;
  gate.CheckPatch(address_.Ip(), [&] { ++first; });
  const PatchScreen* screen = gate.Screen();
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(gate.Operation(), 0u);
  // The second callback is dropped, not queued: its counter is still 0 after the first check has
  // ended.
  gate.CheckPatch(address_.Ip(), [&] { ++second; });
  EXPECT_EQ(gate.Screen(), screen);
  EXPECT_EQ(Overlays().size(), 1u);

  ASSERT_TRUE(Drive([&] { return !gate.Running(); }));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(gate.Operation(), 0u);
  EXPECT_TRUE(Overlays().empty());
  EXPECT_EQ(RequestCount(Manifest), 2u);
}

TEST_F(PatchGateTest, WithoutAPatcherTheCheckRunsWithoutAScreenAndItsErrorGoesToTheStatus) {
  BuildAndroid(
      [this] {
        Publish();
        RefuseManifest();
      },
      false);
  ASSERT_TRUE(Drive([this] { return !Status().empty(); }));
  EXPECT_EQ(Status(), NoAnswer);
  // No patcher means no launch request, so the single one is the check itself.
  EXPECT_EQ(RequestCount(Manifest), 1u);
  size_t warnings = 0;
  for (const auto& line : log_.Lines()) {
    if (line.text.find("TAMSK_PATCH patch screen unavailable: InvalidOperation") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1u);
}

TEST_F(PatchGateTest, APanelDestroyedDuringTheCheckTakesItsScreenAndRoutineWithIt) {
  BuildAndroid([this] {
    Publish();
    // Holding at byte 0 keeps the check in flight while the panel is destroyed.
    patch_.Server().SetKnob(std::string(Manifest), PathKnob{.holdAfterBytes = 0});
  });
  ASSERT_TRUE(Until([this] { return patch_.Server().WaitUntilHolding(Manifest, {}); }));
  ASSERT_EQ(Overlays().size(), 1u);
  panel_->Object().Destroy();
  Frames(1);
  EXPECT_TRUE(Overlays().empty());
  patch_.Server().Release(Manifest);
  // Gives a routine that had survived the panel the frames to take the released answer and mark
  // the host as checked.
  Frames(3);
  EXPECT_FALSE(PatchContent::Checked(address_.Ip())) << "the stopped check mounted nothing";
}

TEST_F(PatchGateTest, WithPatchingOffTheFirstRosterIsAppliedAsItArrives) {
  BuildTouch();
  LogIn();
  EXPECT_TRUE(RosterShown());
  EXPECT_EQ(made_.size(), 1u);
  EXPECT_EQ(RequestCount(Authorize), 0u);
  EXPECT_EQ(PatchBootstrap::Instance(), nullptr);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
