#pragma once
// Game data kept as JSON text assets: reads one through the content loader, reads its records field by field
// under the catalogs' one rule (an absent or null field is 0, false or empty, a field of another kind or out of
// its type's range spoils its record), and keeps the data assets built from such text for as long as the same
// text asset is mounted. Main thread only.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/PatchContent.h"
#include "platform/assets/AssetRef.h"
#include "platform/assets/TextAsset.h"

namespace Kelvox::Network {

class ContentJsonAsset {
 public:
  enum class Status {
    // The content holds no text asset under the name.
    Missing,
    // The text is not JSON, or its top level is not an object; one warning names the asset.
    Unreadable,
    Read,
  };
  struct Document {
    Status status = Status::Missing;
    nlohmann::json root{};
  };

  // Reads the fields of one record. A record that is not a JSON object is spoiled from the start; reading a
  // spoiled record goes on harmlessly, so callers read every field and ask Ok() once.
  class Fields {
   public:
    explicit Fields(const nlohmann::json& record) : record_(&record), ok_(record.is_object()) {}

    bool Ok() const { return ok_; }
    int32_t Int32(std::string_view key) { return Int32Of(Find(key)); }
    std::string Text(std::string_view key) { return TextOf(Find(key)); }
    bool Bool(std::string_view key) { return BoolOf(Find(key)); }
    std::vector<int32_t> Int32List(std::string_view key) { return Int32ListOf(Find(key)); }
    // The array under the key, or null when it is absent or null; another kind spoils the record.
    const nlohmann::json* List(std::string_view key) { return ListOf(Find(key)); }
    // Calls `read` with the fields of each element of the array under the key; a spoiled element spoils this
    // record too.
    template <class F>
    void Each(std::string_view key, F&& read) {
      EachOf(Find(key), std::forward<F>(read));
    }
    // The asset named by the text under the key, resolved through the content loader now; null for an absent
    // or empty name and for a name the content does not hold as a T.
    template <class T>
    Platform::AssetRef<T> Reference(std::string_view key) {
      const std::string name = Text(key);
      return name.empty() ? Platform::AssetRef<T>{} : PatchContent::Load<T>(name);
    }

    // The same reads of a member already in hand (null: absent), for readers that walk a large record's members
    // once instead of looking each field up.
    template <class F>
    void Members(F&& visit) const {
      if (!record_->is_object()) return;
      for (auto member = record_->begin(); member != record_->end(); ++member) {
        if (!member->is_null()) visit(std::string_view(member.key()), *member);
      }
    }
    int32_t Int32Of(const nlohmann::json* value) {
      return static_cast<int32_t>(IntegerOf(value, kInt32Min, kInt32Max));
    }
    std::string TextOf(const nlohmann::json* value);
    bool BoolOf(const nlohmann::json* value);
    std::vector<int32_t> Int32ListOf(const nlohmann::json* value);
    const nlohmann::json* ListOf(const nlohmann::json* value);
    template <class F>
    void EachOf(const nlohmann::json* value, F&& read) {
      const nlohmann::json* list = ListOf(value);
      if (list == nullptr) return;
      for (const nlohmann::json& element : *list) {
        Fields fields(element);
        read(fields);
        ok_ = ok_ && fields.ok_;
      }
    }

   private:
    static constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
    static constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
    // Null for an absent member and for a null one.
    const nlohmann::json* Find(std::string_view key) const;
    int64_t IntegerOf(const nlohmann::json* value, int64_t min, int64_t max);
    static bool IntegerIn(const nlohmann::json& value, int64_t min, int64_t max, int64_t& out);

    const nlohmann::json* record_;
    bool ok_;
  };

  ContentJsonAsset() = delete;

  // The JSON of the text asset the content loader answers for `name` now.
  static Document Read(std::string_view name);

  // The data asset built from the text asset `name` by `T::FromContentJson(const nlohmann::json& root,
  // std::string_view name)`, which returns a std::shared_ptr<const T> (null to refuse the text). The built asset
  // is kept while the content loader answers the name with the same, still loaded, text asset, and dropped on
  // PatchContent::ContentChanged; unreadable text is not read again meanwhile. Null when the text is missing,
  // unreadable or refused.
  template <class T>
  static std::shared_ptr<const T> Load(std::string_view name) {
    return std::static_pointer_cast<const T>(
        LoadErased(name, typeid(T), [](const nlohmann::json& root, std::string_view asset) {
          return std::shared_ptr<const void>(T::FromContentJson(root, asset));
        }));
  }

  // One warning for the records of a list that were skipped, when there were any.
  static void WarnSkipped(std::string_view asset, std::string_view list, size_t skipped, size_t total);

  // Tests only: forget every kept data asset.
  static void ResetForTests();

 private:
  using Builder = std::shared_ptr<const void> (*)(const nlohmann::json& root, std::string_view name);
  static Document Parse(const Platform::TextAsset& text, std::string_view name);
  static std::shared_ptr<const void> LoadErased(std::string_view name, std::type_index type, Builder build);
};

}  // namespace Kelvox::Network
