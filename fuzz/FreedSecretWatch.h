#pragma once
// Watches every block the process frees while a watch is open, through AddressSanitizer's free hook (which runs
// before the block is released), and notes which of the watched texts a freed block still held: a secret that
// was freed without being wiped. Without AddressSanitizer nothing is watched and Active() says so.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KELVOX_FUZZ_FREE_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVOX_FUZZ_FREE_HOOKS 1
#endif
#endif

#if defined(KELVOX_FUZZ_FREE_HOOKS)
// From the sanitizer runtime; g++ ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

namespace Kelvox::Fuzz {

class FreedSecretWatch {
 public:
  // Texts shorter than this are not watched: they turn up by chance in freed bookkeeping.
  static constexpr size_t MinimumLength = 4;

  // A watch for `secrets`, to be opened once the caller's own copies of them are in place; one at a time.
  explicit FreedSecretWatch(std::vector<std::string> secrets) {
    State& state = Shared();
    state.secrets = std::move(secrets);
    std::erase_if(state.secrets, [](const std::string& secret) { return secret.size() < MinimumLength; });
    state.seen.assign(state.secrets.size(), 0);
  }
  ~FreedSecretWatch() { Close(); }
  FreedSecretWatch(const FreedSecretWatch&) = delete;
  FreedSecretWatch& operator=(const FreedSecretWatch&) = delete;

  // Looks at every block freed from here on, until Close.
  void Open() { Shared().open.store(Active()); }
  void Close() { Shared().open.store(false); }

  // The watched texts that a block freed under the watch held. Call it once the watch is closed: the copies it
  // makes are no secrets of the code under watch.
  std::vector<std::string> Unwiped() const {
    const State& state = Shared();
    std::vector<std::string> found;
    for (size_t i = 0; i < state.secrets.size(); ++i) {
      if (state.seen[i] != 0) found.push_back(state.secrets[i]);
    }
    return found;
  }

  // Whether this build can watch at all.
  static bool Active() {
#if defined(KELVOX_FUZZ_FREE_HOOKS)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    return installed;
#else
    return false;
#endif
  }

 private:
  struct State {
    std::atomic<bool> open = false;
    std::vector<std::string> secrets;
    // One flag per secret, sized before the watch opens so that the hook never allocates.
    std::vector<uint8_t> seen;
  };
  static State& Shared() {
    static State state;
    return state;
  }

#if defined(KELVOX_FUZZ_FREE_HOOKS)
  static void OnMalloc(const volatile void*, size_t) {}
  // Runs inside free: it must neither allocate nor free.
  static void OnFree(const volatile void* pointer) {
    State& state = Shared();
    if (pointer == nullptr || !state.open.load()) return;
    const auto* block = const_cast<const char*>(static_cast<const volatile char*>(pointer));
    const std::string_view freed(block, __sanitizer_get_allocated_size(pointer));
    for (size_t i = 0; i < state.secrets.size(); ++i) {
      if (freed.find(state.secrets[i]) != std::string_view::npos) state.seen[i] = 1;
    }
  }
#endif
};

}  // namespace Kelvox::Fuzz
