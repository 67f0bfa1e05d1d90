/*
 * Checks which patch host the bootstrap reports for a stored preference, and that away from
 * Android its entry points leave no patcher and no stored host behind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content/ContentFixture.h"
#include "content/PatchBootstrap.h"
#include "platform/core/Error.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Network {
namespace {

class PatchBootstrapHostTest : public Testing::ContentFixture {
 protected:
  Platform::Preferences& Prefs() { return Get<Platform::Preferences>(); }
};

TEST_F(PatchBootstrapHostTest, HostKeepsOnlyAValidStoredHostName) {
  Start();
  EXPECT_EQ(PatchBootstrap::Host(), PatchBootstrap::DefaultHost) << "nothing stored";
  struct Case {
    const char* stored = "";
    bool kept = false;
  };
  // Addresses and plain host names are kept, brackets included; an empty or blank text, a scheme,
  // path, port, inner space or user part sends Host back to the default.
  const Case cases[] = {
      {"192.168.1.20", true},  {"2001:db8::7", true}, {"[2001:db8::7]", true}, {"patch.kelvox.test", true},
      {"", false},             {"   ", false},       {"https://x", false},     {"x/y", false},
      {"x:30001", false},      {"a b", false},       {"evil@x", false},
  };
  for (const Case& c : cases) {
    // Stored directly, as ChangeHost writes nothing on this platform. Host sees the new value
    // without a restart.
    Prefs().SetString(PatchBootstrap::HostPreference, c.stored);
    EXPECT_EQ(PatchBootstrap::Host(), c.kept ? std::string(c.stored) : PatchBootstrap::DefaultHost)
        << "'" << c.stored << "'";
  }
}

TEST_F(PatchBootstrapHostTest, OffAndroidNoPatcherExistsAndItsEntryPointsDoNothing) {
  Platform::Runtime& runtime = Start();
  // Registered before the frames run, so that Install gets its turn and can be seen to create
  // nothing.
  runtime.AddBeforeFirstScene(&PatchBootstrap::Install);
  Frames(2);
  EXPECT_EQ(PatchBootstrap::Instance(), nullptr);
  EXPECT_TRUE(Get<Platform::SceneManager>().KeptObjects().Roots().empty());

  PatchBootstrap::ChangeHost("10.0.0.9");
  EXPECT_FALSE(Prefs().HasKey(PatchBootstrap::HostPreference));
  EXPECT_EQ(PatchBootstrap::Host(), PatchBootstrap::DefaultHost);
  // Caught by hand because the kind of the error matters, not just that one is thrown.
  try {
    PatchBootstrap::ShowOverlay("Premium");
    ADD_FAILURE() << "an overlay without a patcher";
  } catch (const Platform::Error& error) {
    EXPECT_EQ(error.Kind(), Platform::ErrorKind::InvalidOperation);
  }
}

}  // namespace
}  // namespace Kelvox::Network
