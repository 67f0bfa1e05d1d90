#pragma once
// How a file becomes an asset, by its extension: the same table serves the built-in resources folder and the
// packing of a folder. The asset's name is the path without the type extension; the file's bytes become the
// blob its type stores (text raw; textures, fonts, style sheets, scenes, templates, animator controllers, clips,
// meshes, materials and data as JSON).

#include <optional>
#include <string>
#include <string_view>

namespace Kelvox::Platform {

class ResourceTypes {
 public:
  struct Kind {
    std::string name;
    // The type tag; for data files the final tag ("data:" + type) is known only after reading them.
    std::string tag;
    // Position of the extension in the table: the earlier wins when two files share a name.
    size_t rank = 0;
  };
  struct Blob {
    std::string tag;
    std::string bytes;
  };
  static constexpr std::string_view kDataTag = "data";

  // nullopt for a path whose extension is not a resource type.
  static std::optional<Kind> Classify(std::string_view relativePath);
  // The stored form of a file of that kind; nullopt with `problem` set when the file does not hold its type.
  static std::optional<Blob> Convert(const Kind& kind, std::string bytes, std::string& problem);
};

}  // namespace Kelvox::Platform
