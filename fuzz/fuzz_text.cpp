// Fuzzes the text codecs: strict UTF-8 against ICU, code page 1250 and Base64 round trips, UTF-16 counting.

#include <cstdio>
#include <cstdlib>

#include "TextFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const Kelvox::Fuzz::Failure failure = Kelvox::Fuzz::CheckTextProperties({data, size})) {
    std::fprintf(stderr, "text property broken: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
