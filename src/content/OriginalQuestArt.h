#pragma once
// The quest board images: image paths as quest scripts write them, mapped (ignoring letter case) to the texture
// the content holds for each, loaded when first asked for. Read from the content on first use and dropped when
// the content changes. Static, main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/assets/AssetRef.h"
#include "platform/assets/Texture.h"

namespace Kelvox::Network {

class OriginalQuestArt {
 public:
  static constexpr std::string_view CatalogName = "KelvoxQuestArt/catalog";
  // Scripts name board images relative to this folder; absolute paths start with a drive letter.
  static constexpr std::string_view BoardFolder = "d:/brask work/ui/game/questboard/";

  struct Entry {
    std::string path{};
    // The texture's name for the content loader.
    std::string resource{};
    int32_t width = 0;
    int32_t height = 0;
    Platform::AssetRef<Platform::Texture2D> Texture{};
  };

  OriginalQuestArt() = delete;

  // The entry of the image with its texture loaded, or nullopt for a blank or unknown path and for a texture the
  // content cannot give now (asked again on the next call). The path is trimmed, its '\' read as '/', and, when
  // relative to the board and without a drive letter, taken below BoardFolder.
  static std::optional<Entry> Get(std::string_view path, bool relativeToBoard);

  // Tests only: forget the catalog.
  static void ResetForTests();
};

}  // namespace Kelvox::Network
