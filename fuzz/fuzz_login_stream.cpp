// Fuzzes the readers of the login road (authentication answer, roster and its exchanges, selection, entry,
// position) with arbitrary server streams.

#include "FuzzSupport.h"
#include "LoginStreamFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckLoginStream({data, size}),
                                      "login stream reader broke its contract");
}
