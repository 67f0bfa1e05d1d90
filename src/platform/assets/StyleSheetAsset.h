#pragma once
// A UI style sheet or theme, kept as its source text: sheets are recorded on elements, never applied.

#include <string>
#include <string_view>

#include "platform/assets/Asset.h"

namespace Kelvox::Platform {

class StyleSheetAsset : public Asset {
 public:
  static constexpr std::string_view kTag = "stylesheet";
  static bool Accepts(std::string_view tag) { return tag == kTag; }

  explicit StyleSheetAsset(std::string source) : source_(std::move(source)) {}
  const std::string& Source() const { return source_; }

 private:
  std::string source_;
};

}  // namespace Kelvox::Platform
