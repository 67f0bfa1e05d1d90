#pragma once
// The small builders the front door and the touch roster are made of: plain named elements, captions that never
// read markup, textured icons that warn once about a missing texture, and a field row with its well.

#include <string>
#include <string_view>

namespace Kelvox::Platform {
class Element;
class Label;
class TextField;
}  // namespace Kelvox::Platform

namespace Kelvox::Network::FrontElements {

// The subtitle under the brand's logo.
inline constexpr std::string_view BrandSubtitle = "Lumea Kelvox te așteaptă.";

// An element with the style class (when given) and the name, ignoring the pointer.
Platform::Element& Plain(Platform::Element& parent, std::string_view style, std::string_view name);
// A label with rich text off, ignoring the pointer.
Platform::Label& Caption(Platform::Element& parent, std::string text, std::string_view style);
// Adds a style class and gives the element back.
Platform::Element& WithClass(Platform::Element& element, std::string_view style);
// Sets the element's background to the texture of that name; a missing texture leaves it bare, with one warning
// per name in the process.
void Textured(Platform::Element& element, const std::string& texture);
// A row holding the caption (as the field's placeholder when inline, else a label first), then a well with the
// icon (when one is named) and the field, which moves there.
Platform::Element& FieldRow(Platform::Element& container, std::string caption, Platform::TextField& field,
                            const std::string& icon, bool inlineCaption);

}  // namespace Kelvox::Network::FrontElements
