#pragma once
// A clip event's function name reduced to a fixed-size key that is cheap to take at every send: its length and its
// first and last eight bytes. For names of up to 16 bytes, which are nearly all of them, equal keys mean equal
// names; longer names that share a key still need a full comparison (Exact() says which).

#include <cstdint>
#include <cstring>
#include <string_view>

namespace Kelvox::Platform {

struct AnimationEventKey {
  static constexpr size_t kExactLength = 16;

  uint64_t head = 0;
  uint64_t tail = 0;
  size_t length = 0;

  static AnimationEventKey Of(std::string_view name) {
    const char* bytes = name.data();
    const size_t length = name.size();
    AnimationEventKey key;
    key.length = length;
    // The two reads overlap for short names, so every byte lands in the key and nothing past the name is read.
    if (length >= 8) {
      key.head = Load<uint64_t>(bytes);
      key.tail = Load<uint64_t>(bytes + length - 8);
    } else if (length >= 4) {
      key.head = Load<uint32_t>(bytes);
      key.tail = Load<uint32_t>(bytes + length - 4);
    } else {
      for (size_t i = 0; i < length; ++i) key.head = (key.head << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return key;
  }

  bool Exact() const { return length <= kExactLength; }
  friend bool operator==(const AnimationEventKey&, const AnimationEventKey&) = default;

 private:
  template <class T>
  static T Load(const char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
};

}  // namespace Kelvox::Platform
