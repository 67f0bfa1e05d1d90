#pragma once
// The loaders of the engine's own stored asset types, by pack tag ("audio", "clip", "animator", "template", …):
// each turns an entry's JSON record into its asset. Data assets of the game go through DataAssetRegistry instead.
// A type registers with `static constexpr std::string_view kTag` and `static std::unique_ptr<T>
// FromRecord(const JsonRecord&)`; the platform's own types are listed once in AssetLoaders.cpp.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Kelvox::Platform {

class Asset;
class JsonRecord;

class AssetLoaders {
 public:
  // Throws (Error(Json) and the like) for a record that does not hold its type; that asset loads as null.
  using Loader = std::function<std::unique_ptr<Asset>(const JsonRecord&)>;

  // Registering a tag again replaces its loader. Thread-safe.
  static void Register(std::string tag, Loader loader);
  template <class T>
  static Loader LoaderOf() {
    return [](const JsonRecord& record) -> std::unique_ptr<Asset> { return T::FromRecord(record); };
  }
  template <class T>
  static void Register() {
    Register(std::string(T::kTag), LoaderOf<T>());
  }
  // The loader of `tag`, or null.
  static Loader For(std::string_view tag);
};

}  // namespace Kelvox::Platform
