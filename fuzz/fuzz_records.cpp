// Fuzzes the record readers: refine in both forms, chests, trade, item details, guild texts, guild land, shop offers.

#include <cstdio>
#include <cstdlib>

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const Kelvox::Fuzz::Failure failure = Kelvox::Fuzz::FuzzRecords({data, size})) {
    std::fprintf(stderr, "decoder property broken: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
