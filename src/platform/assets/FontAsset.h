#pragma once
// A font by family name; text is measured, never rendered, so nothing more is kept.

#include <string>
#include <string_view>

#include "platform/assets/Asset.h"

namespace Kelvox::Platform {

class FontAsset : public Asset {
 public:
  static constexpr std::string_view kTag = "font";
  static bool Accepts(std::string_view tag) { return tag == kTag; }

  explicit FontAsset(std::string family) : family_(std::move(family)) {}
  const std::string& Family() const { return family_; }

 private:
  std::string family_;
};

}  // namespace Kelvox::Platform
