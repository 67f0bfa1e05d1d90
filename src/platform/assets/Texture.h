#pragma once
// Textures as the headless engine knows them: a name and a size in pixels (nothing is drawn). Texture2D is the
// kind packs and resources hold; the base also covers textures made at run time.

#include <string_view>

#include "platform/assets/Asset.h"

namespace Kelvox::Platform {

class Texture : public Asset {
 public:
  static constexpr std::string_view kTag = "texture";
  static bool Accepts(std::string_view tag) { return tag == kTag; }

  Texture(int width, int height) : width_(width), height_(height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
};

class Texture2D : public Texture {
 public:
  using Texture::Texture;
};

}  // namespace Kelvox::Platform
