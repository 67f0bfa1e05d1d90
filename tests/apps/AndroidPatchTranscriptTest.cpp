#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apps/ChildProcess.h"
#include "content/PatchBootstrap.h"
#include "devserver/AccountStore.h"
#include "devserver/GameWorld.h"
#include "devserver/LocalGameServer.h"
#include "patchserver/CertificateAuthority.h"
#include "patchserver/LoopbackPatchServer.h"
#include "patchserver/PatchPublisher.h"
#include "patchserver/PathKnob.h"
#include "patchserver/SigningKey.h"
#include "platform/prefs/Preferences.h"
#include "support/TestPaths.h"

namespace Kelvox::Testing {
namespace {

constexpr int SanitizerStatus = 86;
constexpr std::string_view FirstRunLine = "First run: chose \"Română\", pressed \"Continuă\".";
constexpr std::string_view DevelopmentAccount = "kelvox:kelvox-dev";
constexpr std::string_view Authorize = "authorize";

// What the patcher prints on a first run up to the first map.
const std::vector<std::string> PatchedLines{
    std::string(FirstRunLine),   "Patch: Pregătirea jocului",      "  Se verifică actualizările…",
    "  Se verifică fișierele existente…", "  Se descarcă resursele…", "  Se verifică fișierele descărcate…",
    "  Se deschide jocul…",      "Map: kelvox_map_a1 is open.", "Pressed \"CONECTARE\": Se conectează la server…",
};

// What the panel's own patch screen prints first, once the roster has come.
const std::vector<std::string> PremiumLines{"Patch: Descărcare resurse", "  Se autorizează descărcarea resurselor…"};

std::filesystem::path WriteAccounts(const std::filesystem::path& file, std::string_view lines) {
  std::filesystem::create_directories(file.parent_path());
  PatchServer::CertificateAuthority::WriteFile(file, std::string(lines) + "\n", true);
  return file;
}

// The client's Android mode started for the first time (no language stored) against a patch server of the
// test's own that publishes the development content, signed with a key the client's resources trust, and the
// local game server on the same address; both servers read the development account from one file.
class AndroidPatchTranscriptTest : public ::testing::Test {
 protected:
  AndroidPatchTranscriptTest()
      : accounts_(WriteAccounts(folder_.Path() / "accounts", DevelopmentAccount)),
        world_(DevServer::AccountStore::FromFile(accounts_.string())),
        game_(server_.Ip(), world_) {
    server_.Server().SetAccounts(DevServer::AccountStore::FromFile(accounts_.string()));
    // RSA key generation is the slow part, so the suite makes one.
    static const PatchServer::SigningKey key = PatchServer::SigningKey::Generate(2048);
    PatchServer::PatchPublisher::Publish(SourceDir() / "content/dev", server_.Root(), key);
    std::filesystem::create_directories(Resources());
    PatchServer::CertificateAuthority::WriteFile(Resources() / "TamskoPatchTrust.json", key.TrustJson(), false);
    // The server has a loopback address of its own, so the client gets it as a host the player chose earlier.
    std::filesystem::create_directories(DataFolder());
    Platform::Preferences preferences(DataFolder());
    preferences.SetString(Network::PatchBootstrap::HostPreference, server_.Ip());
    preferences.Save();
  }

  std::filesystem::path DataFolder() const { return folder_.Path() / "data"; }
  std::filesystem::path Resources() const { return folder_.Path() / "resources"; }

  ChildProcess::Finished RunClient(std::string_view password = "kelvox-dev") {
    std::vector<std::string> command{(BinaryDir() / "bin" / "kelvox-client").string(), "-kelvo-platform=android"};
    for (std::string& argument : server_.ClientArguments()) command.push_back(std::move(argument));
    command.insert(command.end(), {"--data-folder", DataFolder().string(), "--resources", Resources().string()});
    return ChildProcess::RunToEnd(command, ClientEnvironment(password));
  }

  // A memory error found by AddressSanitizer would end the client with status 1, the status of a failure it
  // reports, so the sanitizer is given a status of its own.
  static std::vector<std::string> ClientEnvironment(std::string_view password) {
    std::vector<std::string> environment = ChildProcess::Environment({"ASAN_OPTIONS", "KELVOX_PASSWORD"});
    environment.push_back(fmt::format("KELVOX_PASSWORD={}", password));
    const char* options = std::getenv("ASAN_OPTIONS");
    environment.push_back(fmt::format("ASAN_OPTIONS={}{}exitcode={}", options != nullptr ? options : "",
                                      options != nullptr ? ":" : "", SanitizerStatus));
    return environment;
  }

  // The printed lines without the download's progress line, whose figures depend on how far the transfer got
  // at each frame.
  static std::vector<std::string> ReadLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
      if (line.find(" MB") == std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  // The patcher's lines up to the press, then (with `premium`) the premium screen's first ones, then `lines`.
  static std::vector<std::string> Then(std::vector<std::string> lines, bool premium = false) {
    if (premium) lines.insert(lines.begin(), PremiumLines.begin(), PremiumLines.end());
    lines.insert(lines.begin(), PatchedLines.begin(), PatchedLines.end());
    return lines;
  }

  TemporaryFolder folder_;
  PatchServer::LoopbackPatchServer server_;
  std::filesystem::path accounts_;
  DevServer::GameWorld world_;
  DevServer::LocalGameServer game_;
};

TEST_F(AndroidPatchTranscriptTest, PatchesAFirstRunLogsInAndShowsTheRosterOnceThePremiumPackIsMounted) {
  const ChildProcess::Finished run = RunClient();

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadLines(run.output), Then(
                                       {
                                           "  Se verifică fișierele existente…",
                                           "  Se descarcă resursele…",
                                           "  Se verifică fișierele descărcate…",
                                           "  Se încarcă modelele și iconițele…",
                                           "Premium: KelvoxPremium/mounts is mounted.",
                                           "Roster: empire not chosen, 0 characters.",
                                       },
                                       true));
  const auto posts = server_.Server().RequestsFor(Authorize);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].status, 200);
}

TEST_F(AndroidPatchTranscriptTest, AWrongPasswordEndsAtTheLoginWithoutAskingThePatchServer) {
  const ChildProcess::Finished run = RunClient("not-the-password");

  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(ReadLines(run.output), Then({
                                       "Game session ended: WRONGPWD",
                                       "Status: Cont de joc sau parolă incorectă.",
                                   }));
  EXPECT_TRUE(server_.Server().RequestsFor(Authorize).empty());
}

TEST_F(AndroidPatchTranscriptTest, APatchServerThatDoesNotKnowTheAccountEndsAtTheLoginWithNothingMounted) {
  server_.Server().SetAccounts(
      DevServer::AccountStore::FromFile(WriteAccounts(folder_.Path() / "other-accounts", "someone:else").string()));

  const ChildProcess::Finished run = RunClient();

  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(ReadLines(run.output), Then({"Status: Accesul la resursele premium nu a putut fi verificat."}, true));
  const auto posts = server_.Server().RequestsFor(Authorize);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].status, 200);
  for (const auto& request : server_.Server().Requests()) {
    EXPECT_EQ(request.path.find("premium/"), std::string::npos) << request.path;
  }
}

TEST_F(AndroidPatchTranscriptTest, StopsAtTheRetryWhenTheServerRefusesTheManifest) {
  PatchServer::PathKnob refused;
  refused.status = 403;
  server_.Server().SetKnob("manifest.json", refused);

  const ChildProcess::Finished run = RunClient();

  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(ReadLines(run.output), (std::vector<std::string>{
                                       std::string(FirstRunLine),
                                       "Patch: Pregătirea jocului",
                                       "  Se verifică actualizările…",
                                       "Patch: Actualizarea a eșuat",
                                       "  Serverul de actualizări nu răspunde. Încearcă din nou.",
                                       "  [Încearcă din nou]",
                                   }));
}

}  // namespace
}  // namespace Kelvox::Testing
