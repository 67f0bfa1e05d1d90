// Fuzzes the shop decoder (header 38).

#include <cstdio>
#include <cstdlib>

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const Kelvox::Fuzz::Failure failure = Kelvox::Fuzz::FuzzShop({data, size})) {
    std::fprintf(stderr, "decoder property broken: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
