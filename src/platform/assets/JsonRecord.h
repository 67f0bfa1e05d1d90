#pragma once
// Reads the members of an asset's JSON record by name under one rule: an absent or null member is its default,
// a member of another kind (or out of its type's range) is Error(Json) naming it, which spoils the whole asset.
// References name assets of the same source; a name the source does not hold as the type asked reads as null,
// with one warning naming the asset and the reference.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets/AssetRef.h"
#include "platform/assets/AssetSource.h"
#include "platform/core/Color.h"
#include "platform/core/Quat.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

class JsonRecord {
 public:
  // Error(Json) when `value` is not an object. `asset` names the asset being read, for messages.
  JsonRecord(const nlohmann::json& value, AssetSource& source, std::string_view asset);

  const nlohmann::json& Raw() const { return *value_; }
  AssetSource& Source() const { return *source_; }
  std::string_view AssetName() const { return asset_; }
  bool Has(std::string_view key) const { return Find(key) != nullptr; }

  // Any JSON number that is finite as a float.
  float Float(std::string_view key, float fallback = 0) const;
  // An integer within the int32 range.
  int32_t Int(std::string_view key, int32_t fallback = 0) const;
  bool Bool(std::string_view key, bool fallback = false) const;
  std::string Text(std::string_view key) const;
  // [x, y, z] and [x, y].
  Vec3 Vector(std::string_view key, Vec3 fallback = {}) const;
  Vec2 Vector2(std::string_view key, Vec2 fallback = {}) const;
  // [r, g, b, a] with channels 0 to 1 (a may be left out: 1).
  Color Colour(std::string_view key, Color fallback = Color::White()) const;
  // Euler angles in degrees, [x, y, z].
  Quat Rotation(std::string_view key) const { return Quat::Euler(Vector(key)); }
  std::vector<int32_t> IntList(std::string_view key) const;
  std::vector<float> FloatList(std::string_view key) const;
  std::vector<std::string> TextList(std::string_view key) const;

  // `read` (const JsonRecord&) for each element of the array under the key, which must be objects; the results
  // in order.
  template <class F>
  auto List(std::string_view key, F&& read) const {
    std::vector<std::invoke_result_t<F&, const JsonRecord&>> out;
    const nlohmann::json* list = ArrayAt(key);
    if (list == nullptr) return out;
    out.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) out.push_back(read(Element(*list, key, i)));
    return out;
  }
  // The record of an object member (absent or null: false, nothing read).
  template <class F>
  bool Object(std::string_view key, F&& read) const {
    const nlohmann::json* member = Find(key);
    if (member == nullptr) return false;
    if (!member->is_object()) Wrong(key, "an object");
    read(JsonRecord(*member, *source_, asset_));
    return true;
  }

  // The asset of type T named by the text under the key; null for an absent or empty name.
  template <class T>
  AssetRef<T> Reference(std::string_view key) const {
    return Resolve<T>(Text(key));
  }
  // One reference per element of a string array, null elements kept in place so parallel lists stay aligned.
  template <class T>
  std::vector<AssetRef<T>> References(std::string_view key) const {
    std::vector<AssetRef<T>> out;
    for (const std::string& name : TextListAllowingNulls(key)) out.push_back(Resolve<T>(name));
    return out;
  }
  template <class T>
  AssetRef<T> Resolve(std::string_view name) const {
    if (name.empty()) return {};
    AssetRef<T> asset = source_->Load<T>(name);
    if (!asset) WarnMissing(name);
    return asset;
  }

 private:
  const nlohmann::json* Find(std::string_view key) const;
  const nlohmann::json* ArrayAt(std::string_view key) const;
  JsonRecord Element(const nlohmann::json& list, std::string_view key, size_t index) const;
  std::vector<std::string> TextListAllowingNulls(std::string_view key) const;
  std::vector<float> Numbers(std::string_view key, size_t minimum, size_t maximum) const;
  [[noreturn]] void Wrong(std::string_view key, std::string_view expected) const;
  void WarnMissing(std::string_view name) const;

  const nlohmann::json* value_;
  AssetSource* source_;
  std::string asset_;
};

}  // namespace Kelvox::Platform
