// Fuzzes the readers of the files the client keeps (preferences, the download table, package archives, the
// keystore) on fuzzed contents, with a save and a second load after each.

#include "LocalFilesFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Kelvox::Platform::Log::SetEchoToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckLocalFile({data, size}), "local file property broken");
}
