// Fuzzes the packet reader over a clear in-memory stream, with every packet decoded.

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::FuzzFramer({data, size}), "decoder property broken");
}
