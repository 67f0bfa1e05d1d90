// Fuzzes the friends decoder (header 74).

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::FuzzMessenger({data, size}), "decoder property broken");
}
