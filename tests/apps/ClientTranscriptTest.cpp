#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/LoopbackAddress.h"
#include "support/TestPaths.h"

extern char** environ;

namespace Kelvox::Testing {
namespace {

struct Finished {
  int status = -1;
  std::string output;
};

// The environment of this process, with KELVOX_PASSWORD set to `password` (or removed when it is null).
std::vector<std::string> EnvironmentWithPassword(const char* password) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("KELVOX_PASSWORD=")) variables.emplace_back(*variable);
  }
  if (password != nullptr) variables.push_back(std::string("KELVOX_PASSWORD=") + password);
  return variables;
}

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& part : strings) pointers.push_back(const_cast<char*>(part.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(const std::vector<std::string>& command, int stdoutFd, const std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  std::vector<char*> argv = Pointers(command);
  std::vector<char*> envp = Pointers(environment);
  pid_t pid = -1;
  const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

Finished RunToEnd(const std::vector<std::string>& command, const char* password) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = Spawn(command, pipeFds[1], EnvironmentWithPassword(password));
  ::close(pipeFds[1]);
  Finished finished;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) finished.output.append(buffer, static_cast<size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  return finished;
}

class LocalServer {
 public:
  explicit LocalServer(const std::string& ip) : ready_(std::filesystem::temp_directory_path() / ("kelvox-ready-" + ip)) {
    std::filesystem::remove(ready_);
    pid_ = Spawn({(BinaryDir() / "bin" / "kelvox-devserver").string(), "--host", ip, "--ready-file", ready_.string()}, -1,
                 EnvironmentWithPassword(nullptr));
    for (int i = 0; i < 200 && !std::filesystem::exists(ready_); ++i) ::usleep(50'000);
  }
  ~LocalServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(ready_);
  }
  bool Ready() const { return std::filesystem::exists(ready_); }

 private:
  std::filesystem::path ready_;
  pid_t pid_ = -1;
};

std::string Client() { return (BinaryDir() / "bin" / "kelvox-client").string(); }

constexpr const char* DevelopmentPassword = "kelvox-dev";

TEST(ClientTranscriptTest, ClientPlaysTheRoadIntoTheWorld) {
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  LocalServer server(address.Ip());
  ASSERT_TRUE(server.Ready());

  const Finished run = RunToEnd({Client(), "--host", address.Ip()}, DevelopmentPassword);

  EXPECT_EQ(run.status, 0) << run.output;
  const std::string expected =
      "Authenticated as kelvox.\n"
      "Imperiul a fost salvat.\n"
      "Personajul a fost creat.\n"
      "Slot 0: Wanderer, race 0, level 1.\n"
      "Entered as Wanderer on map 1 \"kelvox_vale\" at 12800,25600 (3 events during entry).\n"
      "Disconnected.\n";
  EXPECT_EQ(run.output, expected);
}

TEST(ClientTranscriptTest, ClientReportsARefusedPasswordAndAMissingServer) {
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  const Finished refused = RunToEnd({Client(), "--host", address.Ip()}, DevelopmentPassword);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "Connection failed: Connection refused\n");

  LocalServer server(address.Ip());
  ASSERT_TRUE(server.Ready());
  const Finished wrong = RunToEnd({Client(), "--host", address.Ip()}, "not-the-password");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.output, "Connection failed: WRONGPWD\n");
}

TEST(ClientTranscriptTest, ClientWantsThePasswordFromTheEnvironment) {
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  LocalServer server(address.Ip());
  ASSERT_TRUE(server.Ready());
  const Finished run = RunToEnd({Client(), "--host", address.Ip()}, nullptr);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "") << "without a password the client does not start";
}

}  // namespace
}  // namespace Kelvox::Testing
