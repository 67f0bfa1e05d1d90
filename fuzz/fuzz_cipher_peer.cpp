// Fuzzes the cipher library's key agreement with peer values and sizes of every kind, judged against the
// harness's own subgroup check.

#include "FuzzSupport.h"
#include "CipherPeerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckCipherPeer({data, size}), "cipher peer property broken");
}
