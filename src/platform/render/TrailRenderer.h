#pragma once
// A ribbon left behind a moving object, as recorded state: its settings, and the points it would draw. Each
// late frame adds the object's position when it moved at least MinVertexDistance from the last point, and drops
// points older than Time seconds of game time.

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vec3.h"
#include "platform/render/Renderer.h"

namespace Kelvox::Platform {

class TrailRenderer : public Renderer {
 public:
  struct Point {
    Vec3 position;
    double time = 0;
  };

  float Time() const { return time_; }
  void SetTime(float seconds) { time_ = seconds; }
  float WidthMultiplier() const { return widthMultiplier_; }
  void SetWidthMultiplier(float width) { widthMultiplier_ = width; }
  float MinVertexDistance() const { return minVertexDistance_; }
  void SetMinVertexDistance(float distance) { minVertexDistance_ = distance; }
  Color StartColor() const { return startColor_; }
  void SetStartColor(Color color) { startColor_ = color; }
  Color EndColor() const { return endColor_; }
  void SetEndColor(Color color) { endColor_ = color; }
  bool Emitting() const { return emitting_; }
  void SetEmitting(bool emitting) { emitting_ = emitting; }

  // The box around the points (they are in world space); empty at the object without any.
  Bounds WorldBounds() const override;
  const std::vector<Point>& Points() const { return points_; }
  void Clear() { points_.clear(); }

 protected:
  void LateUpdate() override;

 private:
  float time_ = 5;
  float widthMultiplier_ = 1;
  float minVertexDistance_ = 0.1f;
  Color startColor_ = Color::White();
  Color endColor_ = Color::White();
  bool emitting_ = true;
  std::vector<Point> points_;
};

}  // namespace Kelvox::Platform
