/*
 * Starts a program with posix_spawn, collects what it prints through a pipe and turns its end into
 * an exit status. RunToEnd makes the pipe and hands its write end to Spawn, which builds the
 * null-terminated arrays the call needs. The environment passed on is often an edited copy from
 * Environment.
 */
#include "ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

extern char** environ;

namespace Kelvox::Testing {

namespace {

// The pointers borrow the strings' own buffers, so the vector passed in must outlive the result
// and stay unchanged.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& part : strings) pointers.push_back(const_cast<char*>(part.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The character after the name must be '=', so "KELVOX_PASSWORD" matches "KELVOX_PASSWORD=x" but
// not "KELVOX_PASSWORD_2=x".
bool Named(std::string_view entry, const std::string& name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

}  // namespace

std::vector<std::string> ChildProcess::Environment(const std::vector<std::string>& dropped) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    if (std::ranges::none_of(dropped, [&](const std::string& name) { return Named(entry, name); })) {
      variables.emplace_back(entry);
    }
  }
  return variables;
}

pid_t ChildProcess::Spawn(const std::vector<std::string>& command, int stdoutFd,
                          const std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  std::vector<char*> argv = Pointers(command);
  std::vector<char*> envp = Pointers(environment);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so the first entry of the command has to be a path.
  const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

ChildProcess::Finished ChildProcess::RunToEnd(const std::vector<std::string>& command,
                                              const std::vector<std::string>& environment) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = Spawn(command, pipeFds[1], environment);
  ::close(pipeFds[1]);
  Finished finished;
  char buffer[4096];
  // Read returns 0 only once every write end is closed, which is why the parent closes its own
  // first. Reading to the end before waiting keeps a child with much output from blocking on a
  // full pipe.
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    finished.output.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  // If the spawn failed or a signal ended the child, status keeps its default of -1.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  return finished;
}

}  // namespace Kelvox::Testing
