// Fuzzes the reader of our private JSON files against nlohmann-json, watching that no value is freed unwiped.

#include "SecretJsonFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Kelvox::Fuzz::AbortOnFailure(Kelvox::Fuzz::CheckSecretJson({data, size}), "secret JSON property broken");
}
