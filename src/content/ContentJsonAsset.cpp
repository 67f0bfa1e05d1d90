/*
 * Loads game data from JSON text assets and hands out typed, read-only values built from them.
 * LoadErased fetches the text, has Parse check that it is a JSON object, and passes the root to a
 * builder; Fields reads single values and clears ok_ when one has the wrong kind or range. Results
 * are kept in one static state shared by all callers, which is emptied whenever the patch content
 * changes.
 */
#include "content/ContentJsonAsset.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/assets/TextAsset.h"
#include "platform/core/Log.h"
#include "platform/core/Subscription.h"

namespace Kelvox::Network {

namespace {

using nlohmann::json;

// One data asset kept for the text asset it was built from; `value` is null for text that was refused.
struct Kept {
  std::string name{};
  // Part of the lookup key: one asset read as two types has two entries, so a value is not handed
  // out under the wrong type.
  std::type_index type = typeid(void);
  Platform::AssetRef<Platform::TextAsset> source{};
  std::shared_ptr<const void> value{};
};

struct KeptAssets {
  std::vector<Kept> kept{};
  Platform::Subscription changed{};
};

KeptAssets& State() {
  static KeptAssets state;
  return state;
}

void Subscribe(KeptAssets& state) {
  // LoadErased calls this each time, but one subscription is enough. It lives in the static state
  // beside the list it clears.
  if (state.changed) return;
  state.changed = PatchContent::ContentChanged([] { State().kept.clear(); });
}

}  // namespace

// A missing key and an explicit null look the same to the caller.
const json* ContentJsonAsset::Fields::Find(std::string_view key) const {
  if (!record_->is_object()) return nullptr;
  const auto found = record_->find(key);
  if (found == record_->end() || found->is_null()) return nullptr;
  return &*found;
}

bool ContentJsonAsset::Fields::IntegerIn(const json& value, int64_t min, int64_t max, int64_t& out) {
  // The parser stores non-negative integers as unsigned. Comparing before the cast keeps a value
  // above the int64_t range from turning negative; 3000000000 is refused for a 32-bit field.
  if (value.is_number_unsigned()) {
    const uint64_t unsignedValue = value.get<uint64_t>();
    if (unsignedValue > static_cast<uint64_t>(max)) return false;
    out = static_cast<int64_t>(unsignedValue);
    return true;
  }
  // Fractional numbers are refused, even 1.0. On a false result out may already hold the refused
  // value, so callers must drop it.
  if (!value.is_number_integer()) return false;
  out = value.get<int64_t>();
  return out >= min && out <= max;
}

// An absent value gives 0 and leaves ok_ alone; a wrong one also gives 0 but clears ok_, which is
// how the two are told apart.
int64_t ContentJsonAsset::Fields::IntegerOf(const json* value, int64_t min, int64_t max) {
  if (value == nullptr || value->is_null()) return 0;
  int64_t read = 0;
  if (IntegerIn(*value, min, max, read)) return read;
  ok_ = false;
  return 0;
}

std::string ContentJsonAsset::Fields::TextOf(const json* value) {
  if (value == nullptr || value->is_null()) return {};
  if (value->is_string()) return value->get_ref<const std::string&>();
  ok_ = false;
  return {};
}

bool ContentJsonAsset::Fields::BoolOf(const json* value) {
  if (value == nullptr || value->is_null()) return false;
  if (value->is_boolean()) return value->get<bool>();
  ok_ = false;
  return false;
}

const json* ContentJsonAsset::Fields::ListOf(const json* value) {
  if (value == nullptr || value->is_null()) return nullptr;
  if (value->is_array()) return value;
  ok_ = false;
  return nullptr;
}

std::vector<int32_t> ContentJsonAsset::Fields::Int32ListOf(const json* value) {
  std::vector<int32_t> values;
  const json* list = ListOf(value);
  if (list == nullptr) return values;
  values.reserve(list->size());
  for (const json& element : *list) {
    int64_t read = 0;
    // One bad element discards the whole list. A null element is bad too, unlike a null field: [1,
    // null, 3] gives an empty list and clears ok_.
    if (!IntegerIn(element, kInt32Min, kInt32Max, read)) {
      ok_ = false;
      return {};
    }
    values.push_back(static_cast<int32_t>(read));
  }
  return values;
}

ContentJsonAsset::Document ContentJsonAsset::Read(std::string_view name) {
  const auto text = PatchContent::Load<Platform::TextAsset>(name);
  return text ? Parse(*text, name) : Document{};
}

ContentJsonAsset::Document ContentJsonAsset::Parse(const Platform::TextAsset& text, std::string_view name) {
  Document document;
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // check catches.
  document.root = json::parse(text.Text(), nullptr, false);
  if (document.root.is_discarded() || !document.root.is_object()) {
    Platform::Log::Warning(fmt::format("Game data {} is not a JSON object and is not read.", name));
    document.root = json{};
    document.status = Status::Unreadable;
    return document;
  }
  document.status = Status::Read;
  return document;
}

void ContentJsonAsset::WarnSkipped(std::string_view asset, std::string_view list, size_t skipped, size_t total) {
  if (skipped == 0) return;
  Platform::Log::Warning(fmt::format("Game data {}: {} of {} {} skipped, holding a field of the wrong kind or out "
                                     "of range.",
                                     asset, skipped, total, list));
}

std::shared_ptr<const void> ContentJsonAsset::LoadErased(std::string_view name, std::type_index type,
                                                         Builder build) {
  KeptAssets& state = State();
  Subscribe(state);
  const auto source = PatchContent::Load<Platform::TextAsset>(name);
  const auto kept = std::ranges::find_if(state.kept, [&](const Kept& k) { return k.name == name && k.type == type; });
  // The source is loaded on every call, since only the same text asset makes the kept value valid.
  // A kept null is returned as well, so refused text is not parsed and warned about again.
  if (kept != state.kept.end() && source && kept->source == source) return kept->value;
  if (kept != state.kept.end()) state.kept.erase(kept);
  if (!source) return nullptr;

  const Document document = Parse(*source, name);
  // No iterator into kept is used from here on, so a builder that loads other assets may safely
  // grow the list.
  std::shared_ptr<const void> value = document.status == Status::Read ? build(document.root, name) : nullptr;
  state.kept.push_back({std::string(name), type, source, value});
  return value;
}

void ContentJsonAsset::ResetForTests() { State().kept.clear(); }

}  // namespace Kelvox::Network
