/*
 * Checks which factory OnlineShellPort::Create uses as registrations come and go. Each test
 * registers tagged factories through the fixture, calls Create on one host object and compares
 * made_, the order in which factories really ran. A registration lives as long as its
 * Subscription, so the tests steer the outcome by resetting handles or letting them leave scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/RuntimeFixture.h"
#include "world/MapPickerFixture.h"
#include "world/OnlineShellPort.h"

namespace Kelvox::World {
namespace {

class OnlineShellPortTest : public Platform::Testing::RuntimeFixture {
 protected:
  OnlineShellPortTest() {
    Start();
    Frames(1);
    host_ = &Get<Platform::SceneManager>().CreateObject("Host");
  }
  // A factory that adds a fake shell and notes its tag.
  OnlineShellPort::Factory Tagged(std::string tag) {
    // The lambda writes to made_ through `this`, so a registration must not outlive the fixture;
    // the tests keep their handles as locals.
    return [this, tag](Platform::SceneObject& host) -> OnlineShellPort* {
      made_.push_back(tag);
      return &host.AddComponent<Testing::FakeShell>();
    };
  }

  Platform::SceneObject* host_ = nullptr;
  std::vector<std::string> made_;
};

TEST_F(OnlineShellPortTest, TheLatestLiveRegistrationMakesTheShell) {
  EXPECT_EQ(OnlineShellPort::Create(*host_), nullptr) << "nothing registered";
  Platform::Subscription first = OnlineShellPort::RegisterFactory(Tagged("first"));
  OnlineShellPort* shell = OnlineShellPort::Create(*host_);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(host_->GetComponent<Testing::FakeShell>(), shell) << "added to the host";
  {
    Platform::Subscription second = OnlineShellPort::RegisterFactory(Tagged("second"));
    OnlineShellPort::Create(*host_);
  }
  // The inner scope has dropped `second`, so Create falls back to the older registration and
  // "first" is noted again.
  OnlineShellPort::Create(*host_);
  first.Reset();
  EXPECT_EQ(OnlineShellPort::Create(*host_), nullptr) << "the last handle gone";
  EXPECT_EQ(made_, (std::vector<std::string>{"first", "second", "first"}));
}

TEST_F(OnlineShellPortTest, AnEarlierHandleDroppedFirstLeavesTheLaterOne) {
  Platform::Subscription first = OnlineShellPort::RegisterFactory(Tagged("first"));
  Platform::Subscription second = OnlineShellPort::RegisterFactory(Tagged("second"));
  // Handles may go in any order: dropping the older one must not take the newer registration with
  // it.
  first.Reset();
  OnlineShellPort::Create(*host_);
  second.Reset();
  EXPECT_EQ(OnlineShellPort::Create(*host_), nullptr);
  EXPECT_EQ(made_, (std::vector<std::string>{"second"}));
}

TEST_F(OnlineShellPortTest, AnEmptyFactoryRegistersNothing) {
  Platform::Subscription first = OnlineShellPort::RegisterFactory(Tagged("first"));
  Platform::Subscription empty = OnlineShellPort::RegisterFactory(nullptr);
  EXPECT_FALSE(empty);
  // Had the empty factory been stored as the latest, this call would not reach "first".
  OnlineShellPort::Create(*host_);
  EXPECT_EQ(made_, (std::vector<std::string>{"first"}));
}

}  // namespace
}  // namespace Kelvox::World
