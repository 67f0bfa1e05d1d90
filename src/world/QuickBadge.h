#pragma once
// The small count badge in the top right corner of a touch button: a label styled inline, hidden at zero, "99+"
// from 100. Static, main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Label.h"

namespace Kelvox::World {

class QuickBadge {
 public:
  static constexpr int32_t MaxShown = 99;
  static constexpr std::string_view Overflow = "99+";

  QuickBadge() = delete;

  // Appends a hidden badge named `name` to the parent; green or red. Null for a null parent.
  static Platform::Label* Create(Platform::Element* parent, std::string name, bool green);
  // Shows the count, hidden at 0 or below; nothing for a null badge.
  static void Set(Platform::Label* badge, int32_t count);
};

}  // namespace Kelvox::World
