#pragma once
// Runs a program of the build as a child process, for the tests of whole programs: started without a shell,
// its standard output read through a pipe to the end, and its exit status.

#include <sys/types.h>

#include <string>
#include <vector>

namespace Kelvox::Testing {

class ChildProcess {
 public:
  struct Finished {
    // -1 when the program could not start or did not exit normally.
    int status = -1;
    std::string output{};
  };

  // This process's environment as "NAME=value" entries, without those whose name is in `dropped`.
  static std::vector<std::string> Environment(const std::vector<std::string>& dropped = {});
  // The child's standard output goes to `stdoutFd`, or stays this process's when it is negative; -1 when the
  // program cannot be started.
  static pid_t Spawn(const std::vector<std::string>& command, int stdoutFd, const std::vector<std::string>& environment);
  static Finished RunToEnd(const std::vector<std::string>& command, const std::vector<std::string>& environment);
};

}  // namespace Kelvox::Testing
