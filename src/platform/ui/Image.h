/*
 * Holds a texture reference, a scale mode and a tint for an element; the setters just store their
 * value, so changing one queues no repaint.
 */
#pragma once
// An element showing a texture; the source is recorded, nothing is drawn.

#include "platform/assets/AssetRef.h"
#include "platform/assets/Texture.h"
#include "platform/ui/Element.h"

namespace Kelvox::Platform {

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };

class Image : public Element {
 public:
  const AssetRef<Texture>& Source() const { return source_; }
  void SetSource(AssetRef<Texture> texture) { source_ = std::move(texture); }
  ScaleMode Scaling() const { return scaling_; }
  void SetScaling(ScaleMode mode) { scaling_ = mode; }
  Color Tint() const { return tint_; }
  void SetTint(Color tint) { tint_ = tint; }

 private:
  AssetRef<Texture> source_{};
  // A new image starts with ScaleToFit and a white tint, over a default-constructed source
  // reference.
  ScaleMode scaling_ = ScaleMode::ScaleToFit;
  Color tint_ = Color::White();
};

}  // namespace Kelvox::Platform
