#pragma once
// The data asset types the game defines (catalogs and records kept as JSON in packs). A type registers under a
// name; entries tagged "data:" + that name load through its `static std::unique_ptr<T> FromJson(const json&,
// AssetSource&)`, which may load further assets by name from the same source.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <nlohmann/json.hpp>

namespace Kelvox::Platform {

class Asset;
class AssetSource;

class DataAssetRegistry {
 public:
  static constexpr std::string_view kTagPrefix = "data:";
  using Factory = std::function<std::unique_ptr<Asset>(const nlohmann::json&, AssetSource&)>;

  // Registering a type again, or a name again, replaces the earlier entry. Thread-safe.
  template <class T>
  static void Register(std::string typeName) {
    Add(typeid(T), std::move(typeName),
        [](const nlohmann::json& record, AssetSource& source) -> std::unique_ptr<Asset> {
          return T::FromJson(record, source);
        });
  }

  // The factory for a tag "data:" + name, or null.
  static Factory FactoryFor(std::string_view tag);
  static bool IsTagOf(std::type_index type, std::string_view tag);

 private:
  static void Add(std::type_index type, std::string typeName, Factory factory);
};

}  // namespace Kelvox::Platform
