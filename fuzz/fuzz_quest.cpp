// Fuzzes the quest record (81) and the quest dialog (45).

#include <cstdio>
#include <cstdlib>

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const Kelvox::Fuzz::Failure failure = Kelvox::Fuzz::FuzzQuest({data, size})) {
    std::fprintf(stderr, "decoder property broken: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
