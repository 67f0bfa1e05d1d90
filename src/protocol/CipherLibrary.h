#pragma once
// The five entry points of the native cipher library, as a table of callables. The transport calls the native
// library through it; tests wrap the native table to count calls and inject failures.

#include <cstdint>
#include <functional>

namespace Kelvox::Network {

struct CipherLibrary {
  std::function<intptr_t()> New;
  std::function<int32_t(intptr_t handle, uint8_t* out, uint16_t* agreed, uint16_t* size)> Prepare;
  std::function<int32_t(intptr_t handle, uint16_t agreed, const uint8_t* peer, uint16_t size)> Activate;
  std::function<int32_t(intptr_t handle, uint8_t* data, int32_t size, int32_t outgoing)> Transform;
  std::function<void(intptr_t handle)> Free;
};

}  // namespace Kelvox::Network
