#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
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

pid_t Spawn(const std::vector<std::string>& command, int stdoutFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

Finished RunToEnd(const std::vector<std::string>& command) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = Spawn(command, pipeFds[1]);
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
    pid_ = Spawn({(BinaryDir() / "bin" / "kelvox-devserver").string(), "--host", ip, "--ready-file", ready_.string()}, -1);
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

TEST(ClientTranscriptTest, ClientOpensTheGameConnectionAndFollowsTheServerToTheEnd) {
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  LocalServer server(address.Ip());
  ASSERT_TRUE(server.Ready());

  const Finished run = RunToEnd({Client(), "--host", address.Ip()});

  EXPECT_EQ(run.status, 0) << run.output;
  const std::string expected = "Connecting to " + address.Ip() + ":30003\u2026\n"
                               "Opening done: 2 handshakes answered, keys agreed, stream encrypted (phase 2).\n"
                               "Answered a ping.\n"
                               "Answered a handshake; server time 250015 ms.\n"
                               "The channel closed the session.\n";
  EXPECT_EQ(run.output, expected);
}

TEST(ClientTranscriptTest, ClientReportsAFailedConnection) {
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  const Finished run = RunToEnd({Client(), "--host", address.Ip()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Connecting to " + address.Ip() + ":30003\u2026\nConnection failed: Connection refused\n");
}

}  // namespace
}  // namespace Kelvox::Testing
