// Fuzzes every incoming packet: the first byte is the header, the rest the body.

#include <cstdio>
#include <cstdlib>

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const Kelvox::Fuzz::Failure failure = Kelvox::Fuzz::FuzzDispatch({data, size})) {
    std::fprintf(stderr, "decoder property broken: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
