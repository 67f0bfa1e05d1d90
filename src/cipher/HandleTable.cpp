#include "cipher/HandleTable.h"

#include <openssl/rand.h>

namespace Kelvox::Cipher {

uint32_t HandleTable::NextGeneration() {
  // A random start keeps handles from one run or library load from matching live ones of another.
  if (!seeded_ && RAND_bytes(reinterpret_cast<unsigned char*>(&generation_), sizeof generation_) != 1)
    generation_ = 0;
  seeded_ = true;
  if (++generation_ == 0) ++generation_;
  return generation_;
}

intptr_t HandleTable::Insert(std::unique_ptr<CipherSession> session) {
  if (!session) return 0;
  const std::lock_guard lock(mutex_);
  if (freeCount_ == 0) return 0;
  const uint32_t index = free_[--freeCount_];
  const uint32_t generation = NextGeneration();
  Slot& slot = slots_[index];
  slot.generation.store(generation, std::memory_order_relaxed);
  // Release: a reader that sees this session also sees the generation stored above.
  slot.session.store(session.release(), std::memory_order_release);
  return Encode(index, generation);
}

void HandleTable::Erase(intptr_t handle) {
  Decoded decoded;
  if (!Decode(handle, decoded)) return;
  std::unique_ptr<CipherSession> doomed;  // Destroyed after the lock is released.
  const std::lock_guard lock(mutex_);
  Slot& slot = slots_[decoded.slot];
  if (slot.generation.load(std::memory_order_relaxed) != decoded.generation) return;
  doomed.reset(slot.session.exchange(nullptr, std::memory_order_acq_rel));
  slot.generation.store(0, std::memory_order_release);
  free_[freeCount_++] = static_cast<uint16_t>(decoded.slot);
}

}  // namespace Kelvox::Cipher
