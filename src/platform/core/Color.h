#pragma once
// A linear RGBA colour with float channels, 0 to 1.

namespace Kelvox::Platform {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // From 0–255 channels, as colours are written in style sheets and data.
  static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
  }
  static constexpr Color Lerp(Color x, Color y, float t) {
    const float c = t < 0 ? 0 : (t > 1 ? 1 : t);
    return {x.r + (y.r - x.r) * c, x.g + (y.g - x.g) * c, x.b + (y.b - x.b) * c, x.a + (y.a - x.a) * c};
  }
  constexpr bool operator==(const Color&) const = default;
};

}  // namespace Kelvox::Platform
