#pragma once
// Maps the integers handed across the C interface to live sessions. A handle encodes a slot and the
// generation the slot had when the session went in, so a freed, stale or made-up number never reaches a
// session. Lookup is three atomic loads and takes no lock; inserting and erasing take the table's mutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "cipher/CipherSession.h"

namespace Kelvox::Cipher {

class HandleTable {
 public:
  static constexpr uint32_t kSlotBits = 12;
  static constexpr uint32_t kSlots = 1u << kSlotBits;

  constexpr HandleTable() {
    for (uint32_t index = 0; index < kSlots; ++index) free_[index] = static_cast<uint16_t>(kSlots - 1 - index);
  }

  // Takes ownership and returns the new handle, or 0 (the session is then destroyed) when every slot is taken.
  intptr_t Insert(std::unique_ptr<CipherSession> session);
  // The live session of `handle`, or nullptr. Inline: every transform goes through it.
  CipherSession* Find(intptr_t handle) const {
    Decoded decoded;
    if (!Decode(handle, decoded)) return nullptr;
    const Slot& slot = slots_[decoded.slot];
    if (slot.generation.load(std::memory_order_acquire) != decoded.generation) return nullptr;
    CipherSession* session = slot.session.load(std::memory_order_acquire);
    // Checked again: the slot may have been freed and refilled between the two loads above, and the session
    // just read would then belong to a newer handle.
    if (slot.generation.load(std::memory_order_acquire) != decoded.generation) return nullptr;
    return session;
  }
  // Destroys the session of `handle`; anything but a live handle is ignored.
  void Erase(intptr_t handle);

 private:
  // Shifts every handle away from 0 and -1 and from small integers a caller might pass by mistake.
  static constexpr uint64_t kHandleBias = 0x4B56'0000;
  static constexpr uint64_t kSlotMask = kSlots - 1;
  static_assert(sizeof(intptr_t) == sizeof(uint64_t), "a handle holds a 32-bit generation beside the slot");

  struct Slot {
    std::atomic<CipherSession*> session{nullptr};
    // 0 while the slot is empty; generations handed out are never 0.
    std::atomic<uint32_t> generation{0};
  };
  struct Decoded {
    uint32_t slot = 0;
    uint32_t generation = 0;
  };

  static bool Decode(intptr_t handle, Decoded& decoded) {
    // Unsigned arithmetic: a number below the bias wraps to a generation too large to be real.
    const uint64_t value = static_cast<uint64_t>(handle) - kHandleBias;
    const uint64_t generation = value >> kSlotBits;
    if (generation == 0 || generation > UINT32_MAX) return false;
    decoded = {.slot = static_cast<uint32_t>(value & kSlotMask), .generation = static_cast<uint32_t>(generation)};
    return true;
  }
  static intptr_t Encode(uint32_t slot, uint32_t generation) {
    return static_cast<intptr_t>(((static_cast<uint64_t>(generation) << kSlotBits) | slot) + kHandleBias);
  }
  uint32_t NextGeneration();

  std::array<Slot, kSlots> slots_{};
  std::mutex mutex_;
  std::array<uint16_t, kSlots> free_{};
  uint32_t freeCount_ = kSlots;
  uint32_t generation_ = 0;
  bool seeded_ = false;
};

}  // namespace Kelvox::Cipher
