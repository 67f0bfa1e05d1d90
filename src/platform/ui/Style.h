#pragma once
// An element's inline style: optional values that, when unset, leave the look to the style sheets (which are
// recorded, never applied). Geometry reads the position, insets and sizes; the rest is state for tests to read.

#include <optional>
#include <string>

#include "platform/assets/AssetRef.h"
#include "platform/assets/Texture.h"
#include "platform/core/Color.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

struct Length {
  enum class Unit { Px, Percent, Auto };
  Unit unit = Unit::Auto;
  float value = 0;

  static constexpr Length Px(float v) { return {Unit::Px, v}; }
  static constexpr Length Percent(float v) { return {Unit::Percent, v}; }
  static constexpr Length Auto() { return {Unit::Auto, 0}; }
  constexpr bool IsAuto() const { return unit == Unit::Auto; }
  // Percent of `reference`; Auto as nothing.
  constexpr std::optional<float> Resolve(float reference) const {
    if (unit == Unit::Auto) return std::nullopt;
    return unit == Unit::Px ? value : value * reference / 100.0f;
  }
  constexpr bool operator==(const Length&) const = default;
};

enum class Display { Flex, None };
enum class Visibility { Visible, Hidden };
enum class Position { Relative, Absolute };
enum class FlexDirection { Column, ColumnReverse, Row, RowReverse };
enum class Align { Auto, FlexStart, Center, FlexEnd, Stretch };
enum class Justify { FlexStart, Center, FlexEnd, SpaceBetween, SpaceAround };
enum class Wrap { NoWrap, Wrap, WrapReverse };
enum class Overflow { Visible, Hidden };
enum class TextPlacement { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };
enum class FontStyle { Normal, Bold, Italic, BoldItalic };
enum class WhiteSpace { Normal, NoWrap };

// Four sides of a box property, in CSS order of naming.
template <class T>
struct Sides {
  std::optional<T> left{};
  std::optional<T> top{};
  std::optional<T> right{};
  std::optional<T> bottom{};
  void SetAll(T v) { left = top = right = bottom = v; }
  bool operator==(const Sides&) const = default;
};

struct Corners {
  std::optional<float> topLeft{};
  std::optional<float> topRight{};
  std::optional<float> bottomRight{};
  std::optional<float> bottomLeft{};
  void SetAll(float v) { topLeft = topRight = bottomRight = bottomLeft = v; }
  bool operator==(const Corners&) const = default;
};

struct Style {
  std::optional<Display> display{};
  std::optional<Visibility> visibility{};
  std::optional<Position> position{};
  std::optional<Overflow> overflow{};
  // Insets of an absolute element, from the parent's edges.
  std::optional<Length> left{};
  std::optional<Length> top{};
  std::optional<Length> right{};
  std::optional<Length> bottom{};
  std::optional<Length> width{};
  std::optional<Length> height{};
  std::optional<Length> minWidth{};
  std::optional<Length> minHeight{};
  std::optional<Length> maxWidth{};
  std::optional<Length> maxHeight{};
  Sides<Length> margin{};
  Sides<Length> padding{};
  Sides<float> borderWidth{};
  Sides<Color> borderColor{};
  Corners borderRadius{};
  std::optional<FlexDirection> flexDirection{};
  std::optional<float> flexGrow{};
  std::optional<float> flexShrink{};
  std::optional<Length> flexBasis{};
  std::optional<Wrap> flexWrap{};
  std::optional<Align> alignItems{};
  std::optional<Align> alignSelf{};
  std::optional<Justify> justifyContent{};
  std::optional<float> opacity{};
  std::optional<float> fontSize{};
  std::optional<FontStyle> fontStyle{};
  std::optional<TextPlacement> textAlign{};
  std::optional<WhiteSpace> whiteSpace{};
  std::optional<Color> color{};
  std::optional<Color> backgroundColor{};
  std::optional<Color> backgroundTint{};
  // Set to a null handle: no image, whatever the style sheets say.
  std::optional<AssetRef<Texture>> backgroundImage{};
  // Translation in panel units; it moves the world rectangle (and so picking). Scale and rotation are recorded.
  std::optional<Vec2> translate{};
  std::optional<Vec3> scale{};
  std::optional<float> rotateDegrees{};

  bool operator==(const Style&) const = default;
};

}  // namespace Kelvox::Platform
