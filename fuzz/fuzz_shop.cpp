// Fuzzes the shop decoder (header 38).

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::FuzzShop({data, size}), "decoder property broken");
}
