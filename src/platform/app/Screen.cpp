/*
 * Keeps the screen values a device reports, with the whole screen standing in as safe area until
 * one is set.
 */
#include "platform/app/Screen.h"

#include "platform/core/Error.h"

namespace Kelvox::Platform {

Rect Screen::SafeArea() const {
  if (safeAreaSet_) return safeArea_;
  return {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
}

// Throws before either side is stored, so a refused size leaves the old one.
void Screen::SetSize(int width, int height) {
  if (width < 1 || height < 1) throw Error(ErrorKind::Argument, "A screen is at least one pixel wide and high.");
  width_ = width;
  height_ = height;
}

void Screen::SetSafeArea(Rect area) {
  safeArea_ = area;
  safeAreaSet_ = true;
}

void Screen::SetKeyboard(bool visible, Rect area) {
  keyboardVisible_ = visible;
  keyboardArea_ = area;
}

}  // namespace Kelvox::Platform
