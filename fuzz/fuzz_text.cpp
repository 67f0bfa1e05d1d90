// Fuzzes the text codecs: strict UTF-8 against ICU, code page 1250 and Base64 round trips, UTF-16 counting.

#include "TextFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckTextProperties({data, size}), "text property broken");
}
