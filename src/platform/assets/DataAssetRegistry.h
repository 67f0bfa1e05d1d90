#pragma once
// The data asset types the game defines (catalogs and records kept as JSON in packs). A type registers under a
// name; entries tagged "data:" + that name load through its `static std::unique_ptr<T> FromJson(const json&,
// AssetSource&)`, which may load further assets by name from the same source, or `FromJson(const JsonRecord&)`,
// which reads members under the record's rules and knows the asset's name for its messages.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <nlohmann/json.hpp>

namespace Kelvox::Platform {

class Asset;
class AssetSource;
class JsonRecord;

class DataAssetRegistry {
 public:
  static constexpr std::string_view kTagPrefix = "data:";
  using Factory = std::function<std::unique_ptr<Asset>(const nlohmann::json&, AssetSource&, std::string_view name)>;

  // Registering a type again, or a name again, replaces the earlier entry. Thread-safe.
  template <class T>
  static void Register(std::string typeName) {
    Add(typeid(T), std::move(typeName),
        [](const nlohmann::json& record, AssetSource& source, std::string_view name) -> std::unique_ptr<Asset> {
          if constexpr (requires(const JsonRecord& r) { T::FromJson(r); }) {
            using Record = typename RecordFor<T>::Type;
            return T::FromJson(Record(record, source, name));
          } else {
            return T::FromJson(record, source);
          }
        });
  }

  // The factory for a tag "data:" + name, or null.
  static Factory FactoryFor(std::string_view tag);
  static bool IsTagOf(std::type_index type, std::string_view tag);

 private:
  // Names the record type through T, so that it needs to be complete only where a type registers (JsonRecord.h
  // includes this header).
  template <class>
  struct RecordFor {
    using Type = JsonRecord;
  };
  static void Add(std::type_index type, std::string typeName, Factory factory);
};

}  // namespace Kelvox::Platform
