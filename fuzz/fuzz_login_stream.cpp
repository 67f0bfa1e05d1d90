// Fuzzes the readers of the login road (authentication answer, roster and its exchanges, selection, entry,
// position) with arbitrary server streams.

#include <cstdio>
#include <cstdlib>

#include "LoginStreamFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const std::optional<std::string> failure = Kelvox::Fuzz::CheckLoginStream({data, size})) {
    std::fprintf(stderr, "login stream reader broke its contract: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
