#pragma once
// The screen service: size in pixels, safe area (origin bottom left), refresh rate, on-screen keyboard, and the
// orientation the game asks for. Device backends and tests change it through the setters between frames.

#include <cstdint>

#include "platform/core/Rect.h"

namespace Kelvox::Platform {

struct RefreshRate {
  uint32_t numerator = 60;
  uint32_t denominator = 1;
  // Hz; infinite or NaN for a zero denominator, as the ratio says.
  double Value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
  bool operator==(const RefreshRate&) const = default;
};

enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Which orientations automatic rotation may turn to.
struct Autorotation {
  bool portrait = true;
  bool portraitUpsideDown = true;
  bool landscapeLeft = true;
  bool landscapeRight = true;
  bool operator==(const Autorotation&) const = default;
};

class Screen {
 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The whole screen unless a safe area was set.
  Rect SafeArea() const;
  RefreshRate CurrentRefreshRate() const { return refreshRate_; }
  bool KeyboardVisible() const { return keyboardVisible_; }
  // Empty while the keyboard is hidden.
  Rect KeyboardArea() const { return keyboardVisible_ ? keyboardArea_ : Rect{}; }

  Autorotation AllowedRotations() const { return allowedRotations_; }
  void SetAllowedRotations(Autorotation allowed) { allowedRotations_ = allowed; }
  Orientation ScreenOrientation() const { return orientation_; }
  void SetScreenOrientation(Orientation orientation) { orientation_ = orientation; }

  // Device side. Error(Argument) for a size below one pixel.
  void SetSize(int width, int height);
  void SetSafeArea(Rect area);
  void SetRefreshRate(RefreshRate rate) { refreshRate_ = rate; }
  void SetKeyboard(bool visible, Rect area);

 private:
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  bool safeAreaSet_ = false;
  Rect safeArea_{};
  RefreshRate refreshRate_{};
  bool keyboardVisible_ = false;
  Rect keyboardArea_{};
  Autorotation allowedRotations_{};
  Orientation orientation_ = Orientation::LandscapeLeft;
};

}  // namespace Kelvox::Platform
