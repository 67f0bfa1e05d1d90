#pragma once
// Writes an asset pack: text entries raw, the other types as JSON, scenes as JSON naming their builder.
// Names must be confined and unique (Error(Argument) when added); Write replaces the file atomically.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Kelvox::Platform {

class PackWriter {
 public:
  void AddText(std::string name, std::string_view text);
  void AddJson(std::string name, std::string tag, const nlohmann::json& record);
  // A scene entry: `data` with "builder" set to `builder`.
  void AddScene(std::string path, std::string_view builder, nlohmann::json data = nlohmann::json::object());
  // Any tag with a blob as given (for tags whose loaders come later).
  void AddBlob(std::string name, std::string tag, std::string blob);

  size_t Count() const { return entries_.size(); }
  // The whole pack as bytes.
  std::vector<uint8_t> Build() const;
  // Error(Io) when the file cannot be written.
  void Write(const std::filesystem::path& path) const;

 private:
  struct Pending {
    std::string name;
    std::string tag;
    std::string blob;
  };
  std::vector<Pending> entries_;
};

}  // namespace Kelvox::Platform
