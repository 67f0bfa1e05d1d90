#pragma once
// The client's output: what the player would read, a line at a time, flushed at once so that a reader of the
// pipe sees each step as it happens.

#include <string_view>

namespace Kelvox::Client {

class Transcript {
 public:
  static void Say(std::string_view line);
};

}  // namespace Kelvox::Client
