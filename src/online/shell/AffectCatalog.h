#pragma once
// What the buff bar knows of each affect: its name, icon and whether it is a debuff, by (affect type, point),
// read from a JSON data asset of the content. Users load the catalog and keep it; main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace Kelvox::Network {

class AffectCatalog {
 public:
  static constexpr std::string_view Resource = "KelvoxAffects/catalog";

  struct Definition {
    int32_t type = 0;
    // 0, except for the affect types whose entries differ by the point they change.
    int32_t point = 0;
    // A source text.
    std::string name{};
    // The picture's name under "KelvoxAffects/".
    std::string icon{};
    bool debuff = false;
  };

  // The catalog as the content holds it now (kept while that text stays mounted). Null, with one warning, when
  // the content holds none or its text is not a JSON object.
  static std::shared_ptr<const AffectCatalog> Load();

  // The definition of the pair, or null; it lives as long as this catalog.
  const Definition* Find(int32_t type, int32_t point) const;
  size_t Size() const { return definitions_.size(); }

  // The catalog from its JSON: `affects`, each with the fields of Definition. A missing or non-array list gives
  // an empty catalog with one warning; a record with a field of the wrong kind is skipped, and a pair listed
  // again keeps its first definition, each with one warning.
  static std::shared_ptr<const AffectCatalog> FromContentJson(const nlohmann::json& root, std::string_view name);

 private:
  std::map<std::pair<int32_t, int32_t>, Definition> definitions_{};
};

}  // namespace Kelvox::Network
