#pragma once
// A text element. Rich text (the markup tags) is on by default, as in the engine; nothing renders it.

#include <string>

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

class Label : public Element {
 public:
  Label() = default;
  explicit Label(std::string text) : text_(std::move(text)) {}

  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  bool RichText() const { return richText_; }
  void SetRichText(bool enabled) { richText_ = enabled; }

 private:
  std::string text_{};
  bool richText_ = true;
};

}  // namespace Kelvox::Platform
