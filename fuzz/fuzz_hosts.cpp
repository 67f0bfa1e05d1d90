// Fuzzes the host rule against the https URL reader, white space trimming and the asset name helpers.

#include "HostsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckHosts({data, size}), "host or text property broken");
}
