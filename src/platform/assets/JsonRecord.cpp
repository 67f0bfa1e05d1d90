/*
 * Reads members of one JSON object as checked C++ values. The getters go through Find, where
 * absent and null look alike, then test the kind and hand a mismatch to Wrong, which throws.
 * Fixed-size number arrays share Numbers, and other lists start at ArrayAt. A record holds
 * pointers to the JSON value and the source, so both must outlive it, and nested records pass on
 * the same source and asset name.
 */
#include "platform/assets/JsonRecord.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "platform/core/Error.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

using nlohmann::json;

// The range is tested as a double, because converting a double beyond float's range is undefined.
// So 1e39 is refused, while the integer 2 is accepted as 2.0. On failure `out` is untouched.
bool FiniteFloat(const json& value, float& out) {
  if (!value.is_number()) return false;
  const double wide = value.get<double>();
  if (!std::isfinite(wide) || std::fabs(wide) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(wide);
  return true;
}

bool Int32(const json& value, int32_t& out) {
  if (value.is_number_unsigned()) {
    const uint64_t wide = value.get<uint64_t>();
    if (wide > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(wide);
    return true;
  }
  if (!value.is_number_integer()) return false;
  const int64_t wide = value.get<int64_t>();
  if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(wide);
  return true;
}

}  // namespace

JsonRecord::JsonRecord(const json& value, AssetSource& source, std::string_view asset)
    : value_(&value), source_(&source), asset_(asset) {
  // Checked once here, so the other methods can rely on value_ being an object.
  if (!value.is_object()) throw Error(ErrorKind::Json, fmt::format("a record of {} is not a JSON object", asset_));
}

const json* JsonRecord::Find(std::string_view key) const {
  const auto found = value_->find(key);
  if (found == value_->end() || found->is_null()) return nullptr;
  return &*found;
}

// Does not return, so callers use the member right after the check without an else.
void JsonRecord::Wrong(std::string_view key, std::string_view expected) const {
  throw Error(ErrorKind::Json, fmt::format("member \"{}\" of {} is not {}", key, asset_, expected));
}

// Unlike Wrong, this only logs: the reference stays null and the rest of the asset still loads.
void JsonRecord::WarnMissing(std::string_view name) const {
  Log::Warning(fmt::format("Asset {} refers to {}, which the content does not hold as the type it needs.", asset_,
                           name));
}

// The fallback stands in for an absent or null member only; a value of the wrong kind throws.
float JsonRecord::Float(std::string_view key, float fallback) const {
  const json* member = Find(key);
  if (member == nullptr) return fallback;
  float out = 0;
  if (!FiniteFloat(*member, out)) Wrong(key, "a finite number");
  return out;
}

int32_t JsonRecord::Int(std::string_view key, int32_t fallback) const {
  const json* member = Find(key);
  if (member == nullptr) return fallback;
  int32_t out = 0;
  if (!Int32(*member, out)) Wrong(key, "a 32-bit integer");
  return out;
}

bool JsonRecord::Bool(std::string_view key, bool fallback) const {
  const json* member = Find(key);
  if (member == nullptr) return fallback;
  if (!member->is_boolean()) Wrong(key, "true or false");
  return member->get<bool>();
}

// An absent member and a present "" both read as empty; Has tells them apart.
std::string JsonRecord::Text(std::string_view key) const {
  const json* member = Find(key);
  if (member == nullptr) return {};
  if (!member->is_string()) Wrong(key, "a string");
  return member->get<std::string>();
}

// An absent member gives an empty vector. With a minimum above 0 a present array cannot be empty,
// so Vector, Vector2 and Colour take empty to mean absent and use their fallback.
std::vector<float> JsonRecord::Numbers(std::string_view key, size_t minimum, size_t maximum) const {
  const json* member = Find(key);
  std::vector<float> out;
  if (member == nullptr) return out;
  if (!member->is_array() || member->size() < minimum || member->size() > maximum) {
    Wrong(key, minimum == maximum ? fmt::format("an array of {} numbers", minimum)
                                  : fmt::format("an array of {} to {} numbers", minimum, maximum));
  }
  for (const json& element : *member) {
    float value = 0;
    if (!FiniteFloat(element, value)) Wrong(key, "an array of finite numbers");
    out.push_back(value);
  }
  return out;
}

Vec3 JsonRecord::Vector(std::string_view key, Vec3 fallback) const {
  const std::vector<float> v = Numbers(key, 3, 3);
  return v.empty() ? fallback : Vec3{v[0], v[1], v[2]};
}

Vec2 JsonRecord::Vector2(std::string_view key, Vec2 fallback) const {
  const std::vector<float> v = Numbers(key, 2, 2);
  return v.empty() ? fallback : Vec2{v[0], v[1]};
}

Color JsonRecord::Colour(std::string_view key, Color fallback) const {
  const std::vector<float> v = Numbers(key, 3, 4);
  if (v.empty()) return fallback;
  // [1, 0, 0] becomes (1, 0, 0, 1).
  return Color{v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

// Null means absent; an empty array gives a non-null pointer to a list of size 0.
const json* JsonRecord::ArrayAt(std::string_view key) const {
  const json* member = Find(key);
  if (member != nullptr && !member->is_array()) Wrong(key, "an array");
  return member;
}

// The index must be below the list's size, as the const operator[] does not check it. The key
// serves only the error message.
JsonRecord JsonRecord::Element(const json& list, std::string_view key, size_t index) const {
  const json& element = list[index];
  if (!element.is_object()) Wrong(key, "an array of objects");
  return JsonRecord(element, *source_, asset_);
}

std::vector<int32_t> JsonRecord::IntList(std::string_view key) const {
  std::vector<int32_t> out;
  const json* list = ArrayAt(key);
  if (list == nullptr) return out;
  // One bad element throws, so a caller gets the whole list or nothing.
  for (const json& element : *list) {
    int32_t value = 0;
    if (!Int32(element, value)) Wrong(key, "an array of 32-bit integers");
    out.push_back(value);
  }
  return out;
}

std::vector<float> JsonRecord::FloatList(std::string_view key) const {
  const json* list = ArrayAt(key);
  // The bounds 0 and the list's own size always hold, so Numbers only has to check that each
  // element is a finite number.
  return list == nullptr ? std::vector<float>{} : Numbers(key, 0, list->size());
}

std::vector<std::string> JsonRecord::TextList(std::string_view key) const {
  std::vector<std::string> out;
  const json* list = ArrayAt(key);
  if (list == nullptr) return out;
  for (const json& element : *list) {
    if (!element.is_string()) Wrong(key, "an array of strings");
    out.push_back(element.get<std::string>());
  }
  return out;
}

// A null element becomes "", which Resolve turns into a null reference without a warning. ["a",
// null, "b"] gives "a", "", "b", so "b" keeps index 2. TextList throws on the same null.
std::vector<std::string> JsonRecord::TextListAllowingNulls(std::string_view key) const {
  std::vector<std::string> out;
  const json* list = ArrayAt(key);
  if (list == nullptr) return out;
  for (const json& element : *list) {
    if (element.is_null()) {
      out.emplace_back();
      continue;
    }
    if (!element.is_string()) Wrong(key, "an array of asset names");
    out.push_back(element.get<std::string>());
  }
  return out;
}

}  // namespace Kelvox::Platform
