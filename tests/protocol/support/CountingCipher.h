#pragma once
// The native cipher table wrapped to count every call and to fail on request.

#include <atomic>
#include <cstdint>
#include <functional>

#include "protocol/CipherLibrary.h"

namespace Kelvox::Testing {

class CountingCipher {
 public:
  CountingCipher();

  const Network::CipherLibrary& Table() const { return table_; }

  std::atomic<int> news{0};
  std::atomic<int> prepares{0};
  std::atomic<int> activates{0};
  std::atomic<int> transforms{0};
  std::atomic<int> frees{0};

  // When set, replaces the native call's result.
  std::function<intptr_t()> newResult;
  std::function<int32_t(uint16_t* agreed, uint16_t* size)> prepareResult;
  std::function<int32_t()> activateResult;
  std::function<int32_t()> transformResult;

 private:
  Network::CipherLibrary table_;
};

}  // namespace Kelvox::Testing
