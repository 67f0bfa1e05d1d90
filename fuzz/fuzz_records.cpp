// Fuzzes the record readers: refine in both forms, chests, trade, item details, guild texts, guild land, shop offers.

#include "DecoderFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::FuzzRecords({data, size}), "decoder property broken");
}
