/*
 * Assembles small pieces of UI by adding children to an element the caller passes in and returning
 * references to them, so the parent owns what is built. FieldRow combines the other helpers: a
 * row, its caption, a well, and an optional textured icon beside the field. Passive pieces ignore
 * picking so that they don't take pointer input meant for the controls around them.
 */
#include "online/shell/FrontElements.h"

#include <set>

#include "content/PatchContent.h"
#include "platform/assets/Texture.h"
#include "platform/core/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace Kelvox::Network::FrontElements {

Platform::Element& Plain(Platform::Element& parent, std::string_view style, std::string_view name) {
  auto& element = parent.Add<Platform::Element>(std::string(name));
  if (!style.empty()) element.AddClass(style);
  element.SetPicking(Platform::PickingMode::Ignore);
  return element;
}

Platform::Label& Caption(Platform::Element& parent, std::string text, std::string_view style) {
  auto& label = parent.Add<Platform::Label>(std::move(text));
  label.SetRichText(false);
  if (!style.empty()) label.AddClass(style);
  label.SetPicking(Platform::PickingMode::Ignore);
  return label;
}

Platform::Element& WithClass(Platform::Element& element, std::string_view style) {
  element.AddClass(style);
  return element;
}

void Textured(Platform::Element& element, const std::string& texture) {
  Platform::AssetRef<Platform::Texture> image = PatchContent::Load<Platform::Texture>(texture);
  // The early return comes before the style is touched, so a failed load keeps any background the
  // element already had.
  if (!image) {
    static std::set<std::string, std::less<>> warned;
    // insert reports true only for a name not yet in the set, which silences later misses of the
    // same texture.
    if (warned.insert(texture).second) Platform::Log::Warning("The front door has no texture \"" + texture + "\".");
    return;
  }
  element.InlineStyle().backgroundImage = std::move(image);
}

Platform::Element& FieldRow(Platform::Element& container, std::string caption, Platform::TextField& field,
                            const std::string& icon, bool inlineCaption) {
  Platform::Element& row = Plain(container, "front-field-row", "");
  if (inlineCaption) {
    field.SetPlaceholder(std::move(caption));
  } else {
    Caption(row, std::move(caption), "front-field-label");
  }
  Platform::Element& well = Plain(row, "front-field-well", "");
  // Added before the field is adopted, so the icon precedes the input among the well's children.
  if (!icon.empty()) Textured(Plain(well, "front-icon", ""), icon);
  well.Adopt(field);
  field.AddClass("front-input");
  return row;
}

}  // namespace Kelvox::Network::FrontElements
