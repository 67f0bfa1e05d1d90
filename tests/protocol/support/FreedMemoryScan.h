#pragma once
// The wiping check of this test program: its global operator new and delete (FreedMemoryScan.cpp) keep each
// block's size, and while a scan is armed every block freed through operator delete, on any thread, is searched
// for a run of a secret's bytes before it goes back to the heap. A block that still holds one was freed unwiped.

#include <cstddef>
#include <string_view>

namespace Kelvox::Testing {

class FreedMemoryScan {
 public:
  static constexpr size_t MaxSecret = 64;

  // Arms the scan for runs of at least `run` consecutive bytes of `secret` (which must fit MaxSecret). Only one
  // scan is armed at a time.
  FreedMemoryScan(std::string_view secret, size_t run);
  ~FreedMemoryScan();
  FreedMemoryScan(const FreedMemoryScan&) = delete;
  FreedMemoryScan& operator=(const FreedMemoryScan&) = delete;

  // Blocks freed since arming that held such a run.
  size_t Findings() const;
};

}  // namespace Kelvox::Testing
