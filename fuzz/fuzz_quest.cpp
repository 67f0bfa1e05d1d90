// Fuzzes the quest record (81) and the quest dialog (45).

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::FuzzQuest({data, size}), "decoder property broken");
}
