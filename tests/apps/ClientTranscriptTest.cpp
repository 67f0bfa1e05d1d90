/*
 * Runs the built client as a child process against a development server on a loopback address, and
 * compares its exit status and entire standard output with the expected text. Each test claims an
 * address first and passes it to both programs, the server by argument and the client through its
 * environment. Tests that need a server start it through LocalServer and check Ready before
 * running the client. The helpers that build the opening lines keep the claimed address out of the
 * fixed text.
 */
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "apps/ChildProcess.h"
#include "devserver/LoopbackAddress.h"
#include "platform/net/TcpListener.h"
#include "support/TestPaths.h"

namespace Kelvox::Testing {
namespace {

using Finished = ChildProcess::Finished;

// The environment of this process for a client of `host`, with KELVOX_PASSWORD set to `password` (or removed
// when it is null).
std::vector<std::string> ClientEnvironment(const std::string& host, const char* password) {
  // Both names are dropped before they are added again, so a value set in the shell that runs the
  // tests can neither reach the child nor appear twice. An empty host leaves the variable out.
  std::vector<std::string> variables = ChildProcess::Environment({"KELVOX_PASSWORD", "KELVO_SERVER_HOST"});
  if (!host.empty()) variables.push_back("KELVO_SERVER_HOST=" + host);
  if (password != nullptr) variables.push_back(std::string("KELVOX_PASSWORD=") + password);
  return variables;
}

Finished RunToEnd(const std::vector<std::string>& command, const std::string& host, const char* password) {
  return ChildProcess::RunToEnd(command, ClientEnvironment(host, password));
}

// Owns one server process for the length of a test: the constructor starts it and waits for its
// ready file, the destructor ends it and removes the file.
class LocalServer {
 public:
  // The address is part of the file name, so servers on different addresses do not take each
  // other's ready file for their own.
  explicit LocalServer(const std::string& ip) : ready_(std::filesystem::temp_directory_path() / ("kelvox-ready-" + ip)) {
    // A file left by an earlier run would end the wait below before this server is listening.
    std::filesystem::remove(ready_);
    pid_ = ChildProcess::Spawn(
        {(BinaryDir() / "bin" / "kelvox-devserver").string(), "--host", ip, "--ready-file", ready_.string()}, -1,
        ClientEnvironment("", nullptr));
    // Polls up to 200 times at 50 ms, so about 10 seconds at most. Running out of time is not
    // reported here; the tests find out through Ready.
    for (int i = 0; i < 200 && !std::filesystem::exists(ready_); ++i) ::usleep(50'000);
  }
  ~LocalServer() {
    // The check matters because kill with -1 would signal every process the user may signal.
    // Waiting after SIGTERM reaps the child, so it is gone before its file is removed and the
    // address can be used again.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(ready_);
  }
  bool Ready() const { return std::filesystem::exists(ready_); }

 private:
  std::filesystem::path ready_;
  // Stays -1 when the server could not be started.
  pid_t pid_ = -1;
};

std::string Client() { return (BinaryDir() / "bin" / "kelvox-client").string(); }
// The client with the development content, wherever the test runs.
std::vector<std::string> ClientWith(std::vector<std::string> arguments = {}) {
  std::vector<std::string> command{Client(), "--content", (SourceDir() / "content/dev").string()};
  // The extra arguments follow the content folder, so a test can add options without repeating the
  // common ones.
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

constexpr const char* DevelopmentPassword = "kelvox-dev";

std::string LoggingIn(const std::string& host) { return "Logging in to " + host + " as kelvox\u2026\n"; }
// Every run presses the connect button right after.
std::string Connecting(const std::string& host) {
  return LoggingIn(host) + "Pressed \"CONECTARE\": Se conectează la serverul WSL…\n";
}

// The server process is new, so the roster starts without an empire or characters and the client
// has to go through both choices before it can enter a map.
TEST(ClientTranscriptTest, ClientPlaysTheFirstSessionThroughTheOnlinePanel) {
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  LocalServer server(address.Ip());
  // Stops here when the server did not come up, rather than failing later with a confusing
  // transcript difference.
  ASSERT_TRUE(server.Ready());

  const Finished run = RunToEnd(ClientWith(), address.Ip(), DevelopmentPassword);

  EXPECT_EQ(run.status, 0) << run.output;
  // The text is compared as a whole, so the order of the lines counts too. The walk goes from
  // 12800 to 13400 in six steps of 100, and the last position is then printed a second time. The
  // line said at the end comes back as a world event from vid 1001, the character's own id.
  const std::string expected = Connecting(address.Ip()) +
                               "Roster: empire not chosen, 0 characters.\n"
                               "Pressed \"Shinsoo\": Se salvează imperiul…\n"
                               "Roster: empire 1, 0 characters.\n"
                               "Imperiul a fost salvat.\n"
                               "Pressed \"CREEAZĂ PERSONAJ\", typed \"Wanderer\", pressed \"CREEAZĂ\": Se creează personajul…\n"
                               "Roster: empire 1, 1 character.\n"
                               "Personajul a fost creat.\n"
                               "Slot 0: Wanderer, race 0, level 1.\n"
                               "Pressed \"START JOC\": Se încarcă personajul…\n"
                               "Entered as Wanderer (vid 1001) on map 1 \"kelvox_map_a1\" at 12800,25600.\n"
                               "World: Chat type 1 from vid 0: Welcome to the Kelvox development server.\n"
                               "World: SkillGroup 0\n"
                               "World: Add vid 1001 type 6 race 0 at 12800,25600\n"
                               "World: Add vid 4001 type 6 race 2 at 12900,25650\n"
                               "World: Name vid 4001: Ionel\n"
                               "World: Appearance vid 4001\n"
                               "World: Add vid 4002 type 1 race 9001 at 12700,25500\n"
                               "World: Chat type 0 from vid 4001: Bine ai venit!\n"
                               "World: CharacterStats (255 points)\n"
                               "World: Level 1\n"
                               "World: Experience 0\n"
                               "World: NextExperience 300\n"
                               "World: Health 100\n"
                               "World: MaxHealth 100\n"
                               "World: Mana 50\n"
                               "World: MaxMana 50\n"
                               "World: Gold 500\n"
                               "World: CastingSpeed 100\n"
                               "World: SkillPoints 0\n"
                               "Initial world applied.\n"
                               "Walked to 12900,25600.\n"
                               "Walked to 13000,25600.\n"
                               "Walked to 13100,25600.\n"
                               "Walked to 13200,25600.\n"
                               "Walked to 13300,25600.\n"
                               "Walked to 13400,25600.\n"
                               "Walked to 13400,25600.\n"
                               "Said: Salut!\n"
                               "World: Chat type 0 from vid 1001: Salut!\n"
                               "Pressed \"Schimbă personajul\": Se încarcă personajul…\n"
                               "Back to character selection (1 character).\n"
                               "Pressed \"ÎNAPOI\": Sesiune închisă.\n"
                               "Session closed.\n";
  EXPECT_EQ(run.output, expected);
}

// Both runs end with status 1, so only the text tells a missing server from a wrong password.
TEST(ClientTranscriptTest, ClientReportsAMissingServerAndARefusedPassword) {
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  // This run has to come before the server is started on the same address, because the refusal
  // depends on nothing listening there.
  const Finished refused = RunToEnd(ClientWith(), address.Ip(), DevelopmentPassword);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, Connecting(address.Ip()) + "Game session ended: Connection refused\n" +
                                "Status: Conexiunea la server a eșuat. Încearcă din nou.\n");

  LocalServer server(address.Ip());
  ASSERT_TRUE(server.Ready());
  const Finished wrong = RunToEnd(ClientWith(), address.Ip(), "not-the-password");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.output, Connecting(address.Ip()) + "Game session ended: WRONGPWD\n" +
                              "Status: Cont de joc sau parolă incorectă.\n");
}

TEST(ClientTranscriptTest, ClientGivesUpOnAServerThatNeverAnswers) {
  // The system completes the connection for a listening socket even though nobody accepts it, so
  // the client gets past connecting and then waits for bytes that do not come. The listener has to
  // be on the port the client uses, or the run would end with a refused connection instead.
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  // Takes connections into its backlog and never speaks.
  const Platform::TcpListener silent(address.Ip(), 30001);
  // One second keeps the test short; the wait must run out for the test to pass.
  const Finished run = RunToEnd(ClientWith({"--wait-seconds", "1"}), address.Ip(), DevelopmentPassword);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, Connecting(address.Ip()) + "Timed out waiting for the server.\n");
}

TEST(ClientTranscriptTest, ClientWantsThePasswordFromTheEnvironment) {
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  // The server is up, so the missing password is the only thing left that can stop the client.
  LocalServer server(address.Ip());
  ASSERT_TRUE(server.Ready());
  const Finished run = RunToEnd(ClientWith(), address.Ip(), nullptr);
  // Status 2 sets this apart from the failed sessions above, which end with 1. Only standard
  // output is captured, so the empty text says nothing about standard error.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "") << "without a password the client does not start";
}

}  // namespace
}  // namespace Kelvox::Testing
