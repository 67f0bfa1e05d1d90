// Fuzzes a connection's opening (phase, handshakes, key agreement, the first encrypted bytes) against a
// server that the harness plays with a cipher handle of its own.

#include <cstdio>
#include <cstdlib>

#include "OpeningFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const std::optional<std::string> failure = Kelvox::Fuzz::CheckOpening({data, size})) {
    std::fprintf(stderr, "opening property broken: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
