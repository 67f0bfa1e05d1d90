// Fuzzes every incoming packet: the first byte is the header, the rest the body.

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::FuzzDispatch({data, size}), "decoder property broken");
}
