#include "protocol/support/FreedMemoryScan.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Kelvox::Testing {

namespace {

// A header in front of every block keeps its size; 16 bytes keep the block aligned as malloc aligns it.
constexpr size_t HeaderBytes = 16;

// Constant-initialised and free of allocation, since operator new runs before main and on every thread.
std::atomic<bool> armed{false};
std::atomic<size_t> findings{0};
unsigned char secretBytes[FreedMemoryScan::MaxSecret];
size_t secretSize = 0;
size_t runSize = 0;

bool HoldsRun(const unsigned char* block, size_t size) {
  for (size_t start = 0; start + runSize <= secretSize; ++start) {
    const unsigned char* run = secretBytes + start;
    if (std::search(block, block + size, run, run + runSize) != block + size) return true;
  }
  return false;
}

void* Allocate(size_t size) {
  auto* base = static_cast<unsigned char*>(std::malloc(size + HeaderBytes));
  if (base == nullptr) throw std::bad_alloc();
  std::memcpy(base, &size, sizeof(size));
  return base + HeaderBytes;
}

void Release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  unsigned char* base = static_cast<unsigned char*>(pointer) - HeaderBytes;
  if (armed.load()) {
    size_t size = 0;
    std::memcpy(&size, base, sizeof(size));
    if (HoldsRun(static_cast<unsigned char*>(pointer), size)) findings.fetch_add(1);
  }
  std::free(base);
}

}  // namespace

FreedMemoryScan::FreedMemoryScan(std::string_view secret, size_t run) {
  secretSize = std::min(secret.size(), MaxSecret);
  runSize = std::clamp<size_t>(run, 1, secretSize);
  std::memcpy(secretBytes, secret.data(), secretSize);
  findings.store(0);
  armed.store(true);
}

FreedMemoryScan::~FreedMemoryScan() {
  armed.store(false);
  std::memset(secretBytes, 0, sizeof(secretBytes));
}

size_t FreedMemoryScan::Findings() const { return findings.load(); }

}  // namespace Kelvox::Testing

// Every form the program's code and libraries call; the aligned forms stay the runtime's, as they pair among
// themselves.
void* operator new(size_t size) { return Kelvox::Testing::Allocate(size); }
void* operator new[](size_t size) { return Kelvox::Testing::Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Kelvox::Testing::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Kelvox::Testing::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* pointer) noexcept { Kelvox::Testing::Release(pointer); }
void operator delete[](void* pointer) noexcept { Kelvox::Testing::Release(pointer); }
void operator delete(void* pointer, size_t) noexcept { Kelvox::Testing::Release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Kelvox::Testing::Release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Kelvox::Testing::Release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Kelvox::Testing::Release(pointer); }
