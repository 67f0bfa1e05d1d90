#pragma once
// A material as the headless engine keeps it: a shader name and a main colour (nothing is drawn). Packs store
// one as JSON under the tag "material": {"shader": name, "color": [r, g, b, a]}, both optional.

#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/Asset.h"
#include "platform/core/Color.h"

namespace Kelvox::Platform {

class JsonRecord;

class Material : public Asset {
 public:
  static constexpr std::string_view kTag = "material";
  static bool Accepts(std::string_view tag) { return tag == kTag; }

  static std::unique_ptr<Material> FromRecord(const JsonRecord& record);

  Material() = default;
  Material(std::string shader, Color color) : shader_(std::move(shader)), color_(color) {}

  const std::string& Shader() const { return shader_; }
  Color MainColor() const { return color_; }
  void SetMainColor(Color color) { color_ = color; }

 private:
  std::string shader_;
  Color color_ = Color::White();
};

}  // namespace Kelvox::Platform
