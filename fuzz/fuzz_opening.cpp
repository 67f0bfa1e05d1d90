// Fuzzes a connection's opening (phase, handshakes, key agreement, the first encrypted bytes) against a
// server that the harness plays with a cipher handle of its own.

#include "FuzzSupport.h"
#include "OpeningFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckOpening({data, size}), "opening property broken");
}
