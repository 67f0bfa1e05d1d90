// Fuzzes composite formats, number formats and custom number patterns in the client's three cultures.

#include "FormatFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckFormats({data, size}), "format property broken");
}
