// Fuzzes the cipher library's key agreement with peer values and sizes of every kind, judged against the
// harness's own subgroup check.

#include <cstdio>
#include <cstdlib>

#include "CipherPeerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const std::optional<std::string> failure = Kelvox::Fuzz::CheckCipherPeer({data, size})) {
    std::fprintf(stderr, "cipher peer property broken: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
