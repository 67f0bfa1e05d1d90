// Panels that fail: a constructor that throws leaves the panel's null object and one warning, and a panel whose
// events or tick throw is reported once per kind while the panels after it still run.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "WorldPanelFixture.h"
#include "platform/core/Error.h"

namespace Kelvox::Network::Testing {
namespace {

// A switchbot whose events and tick throw.
class ThrowingSwitchbot final : public OnlineSwitchbotPort {
 public:
  void Toggle() override {}
  void Receive(const WorldEvent&) override { throw Platform::Error(Platform::ErrorKind::InvalidData, "bad event"); }
  void Tick() override { throw std::runtime_error("bad frame"); }
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

class WorldFailureTest : public WorldPanelFixture {
 protected:
  size_t WarningsWith(std::string_view fragment) const {
    const auto lines = log_.Lines();
    return static_cast<size_t>(std::ranges::count_if(lines, [&](const Platform::LogLine& line) {
      return line.level == Platform::LogLevel::Warning && line.text.find(fragment) != std::string::npos;
    }));
  }
};

TEST_F(WorldFailureTest, AThrowingConstructorLeavesTheNullPanelAndOneWarning) {
  panels.Chat = [](auto&&...) -> std::unique_ptr<OnlineChatPort> {
    throw Platform::Error(Platform::ErrorKind::InvalidData, "the chat's layout is damaged");
  };
  BuildScene(false);
  Enter();
  EXPECT_TRUE(panel->InWorld()) << "entry goes on";
  EXPECT_EQ(WarningsWith("The chat panel failed in its creation (InvalidData)"), 1u);
  EXPECT_EQ(WarningsWith("the chat's layout is damaged"), 0u) << "the error's own text stays out of the log";
  // The null chat is in its place: touch commands for it do nothing and nothing throws.
  panel->InvokeTouchCommand(Command::Chat);
  Frames(2, 0.1);
}

TEST_F(WorldFailureTest, AThrowingPanelIsReportedOncePerKindAndThePanelsAfterItStillRun) {
  panels.Switchbot = [](auto&&...) -> std::unique_ptr<OnlineSwitchbotPort> {
    return std::make_unique<ThrowingSwitchbot>();
  };
  BuildScene(true);
  Enter();
  for (int32_t step : {11, 22}) {
    WorldEvent sync = Event(WorldKind::Sync);
    sync.X = StartX + step;
    sync.Y = StartY;
    panel->ReceiveWorld(sync);
    EXPECT_EQ(map->ToServer(walker->Object().Position()).x, StartX + step) << "the correction comes after it";
  }
  EXPECT_EQ(WarningsWith("The switchbot panel failed in its events (InvalidData)"), 1u);

  walker->Object().SetPosition(walker->Object().Position() + Platform::Vec3{1, 0, 0});
  Frames(1, 0.1);
  EXPECT_TRUE(SentMove().has_value()) << "the upload comes after its tick";
  Frames(3, 0.1);
  EXPECT_EQ(WarningsWith("The switchbot panel failed in its tick (exception)"), 1u);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
