// Fuzzes the asset pack reader (index, mount, blob loads) and the premium stream's seeks and reads.

#include "PackFuzz.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Kelvox::Platform::Log::SetEchoToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckPackInput({data, size}), "pack property broken");
}
