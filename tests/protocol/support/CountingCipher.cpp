/*
 * Fills a cipher table with functions that count each call and then pass it to the native table,
 * unless a result set by the test takes over.
 */
#include "protocol/support/CountingCipher.h"

#include "protocol/KelvoTransport.h"

namespace Kelvox::Testing {

CountingCipher::CountingCipher() {
  const Network::CipherLibrary& native = Network::KelvoTransport::Native::Table();
  // The lambdas hold this, so the object must outlive every user of its table. A replaced New or
  // Transform skips the native call.
  table_.New = [this, &native] {
    ++news;
    return newResult ? newResult() : native.New();
  };
  table_.Prepare = [this, &native](intptr_t handle, uint8_t* out, uint16_t* agreed, uint16_t* size) {
    ++prepares;
    // Runs even when the result is replaced, so the hook can change the agreed and size values
    // already written.
    const int32_t result = native.Prepare(handle, out, agreed, size);
    return prepareResult ? prepareResult(agreed, size) : result;
  };
  table_.Activate = [this, &native](intptr_t handle, uint16_t agreed, const uint8_t* peer, uint16_t size) {
    ++activates;
    const int32_t result = native.Activate(handle, agreed, peer, size);
    return activateResult ? activateResult() : result;
  };
  table_.Transform = [this, &native](intptr_t handle, uint8_t* data, int32_t size, int32_t outgoing) {
    ++transforms;
    if (transformResult) return transformResult();
    return native.Transform(handle, data, size, outgoing);
  };
  table_.Free = [this, &native](intptr_t handle) {
    ++frees;
    native.Free(handle);
  };
}

}  // namespace Kelvox::Testing
