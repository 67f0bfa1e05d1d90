/*
 * Keeps typed settings in memory and stores them as a small JSON file. The constructor loads the
 * file, or moves it aside and starts empty when it cannot be used. Setters and deletes change the
 * maps and mark them dirty; nothing reaches the disk until Save, which the destructor calls if
 * changes remain. A key sits in at most one of two maps: values_ for usable entries, unreadable_
 * for numbers too large for their type, which are written back unchanged.
 */
#include "platform/prefs/Preferences.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateFile.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Platform {

namespace {

using nlohmann::json;

constexpr int kFormat = 1;
// A preferences file is a few kilobytes; anything far larger is not ours.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr std::string_view kStringTag = "string";
constexpr std::string_view kIntTag = "int";
constexpr std::string_view kFloatTag = "float";

// The JSON library throws when it writes text that is not UTF-8, so bad text is refused when it is
// set and cannot block a later save.
void RequireUtf8(std::string_view text, std::string_view what) {
  if (!Text::IsWellFormedUtf8(text)) {
    throw Error(ErrorKind::Argument, fmt::format("A preference {} must be valid UTF-8.", what));
  }
}

bool FitsInt32(const json& value) {
  // Unsigned numbers are compared first because a large one would turn negative as int64:
  // 18446744073709551615 would read as −1 and pass.
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= std::numeric_limits<int32_t>::max();
  if (!value.is_number_integer()) return false;
  const int64_t number = value.get<int64_t>();
  return number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max();
}

// A number under a number's tag that its type cannot hold (beyond int32, or a float's largest magnitude).
bool OutOfRange(const json& entry) {
  if (!entry.is_object() || entry.size() != 1) return false;
  const std::string& tag = entry.begin().key();
  const json& value = entry.begin().value();
  if (tag == kIntTag) return value.is_number_integer() && !FitsInt32(value);
  if (tag == kFloatTag) {
    return value.is_number_float() && std::abs(value.get<double>()) > std::numeric_limits<float>::max();
  }
  return false;
}

}  // namespace

// One stored entry: {"string": text}, {"int": number} or {"float": number}. Anything else is dropped.
std::optional<Preferences::Value> Preferences::ValueOf(const nlohmann::json& entry) {
  if (!entry.is_object() || entry.size() != 1) return std::nullopt;
  const std::string& tag = entry.begin().key();
  const json& value = entry.begin().value();
  if (tag == kStringTag && value.is_string()) return Value(value.get<std::string>());
  if (tag == kIntTag && FitsInt32(value)) return Value(static_cast<int32_t>(value.get<int64_t>()));
  // A whole number is accepted here too, so {"float": 3} reads as 3.
  if (tag == kFloatTag && value.is_number()) return Value(value.get<float>());
  return std::nullopt;
}

Preferences::Preferences(std::filesystem::path folder) : folder_(std::move(folder)) { Load(); }

Preferences::~Preferences() {
  if (dirty_) Save();
}

void Preferences::Load() {
  PrivateFile::RemoveStaleTemporaries(FilePath());
  std::optional<SecretBytes> text;
  try {
    text = PrivateFile::Read(FilePath(), kMaxFileBytes);
  } catch (const Error&) {
    return SetAside("it is unreadable, too large or not a file");
  }
  if (!text) return;

  // With exceptions turned off, malformed text comes back as a discarded value.
  const json document = json::parse(text->View(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return SetAside("it is not a JSON object");
  const auto format = document.find("format");
  const auto values = document.find("values");
  if (format == document.end() || *format != kFormat || values == document.end() || !values->is_object()) {
    return SetAside("it is not in the preferences format");
  }
  for (const auto& [key, entry] : values->items()) {
    // Checked before ValueOf, which would drop an oversized int and convert a float entry such as
    // 1e39 that a float cannot hold.
    if (OutOfRange(entry)) {
      // Kept as it stands, so a later client or a fixed value is not lost to a save that cannot write it.
      Log::Warning(fmt::format("The preference {} holds a number its type cannot hold; it reads as absent.",
                               AssetNames::Printable(key)));
      unreadable_.insert_or_assign(key, entry.dump());
    } else if (auto value = ValueOf(entry)) {
      // An entry that fits neither case is left out of both maps, so it disappears from the file
      // at the next save.
      values_.emplace(key, std::move(*value));
    }
  }
}

// Moves the file out of the way so that the next save does not overwrite it. The rename replaces
// an earlier file of the same name, so only the latest one is kept.
void Preferences::SetAside(std::string_view reason) {
  const std::filesystem::path path = FilePath();
  std::filesystem::path aside = path;
  aside += kBadSuffix;
  std::error_code error;
  std::filesystem::rename(path, aside, error);
  Log::Warning(fmt::format("{} was set aside as {} because {}; starting with empty preferences.", kFileName,
                           aside.filename().string(), reason));
  values_.clear();
  unreadable_.clear();
}

// A key stored under another type reads as absent; nothing is converted. After SetInt("a", 3),
// GetFloat("a") is empty.
std::optional<std::string> Preferences::GetString(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  if (const auto* value = std::get_if<std::string>(&found->second)) return *value;
  return std::nullopt;
}

std::optional<int32_t> Preferences::GetInt(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  if (const auto* value = std::get_if<int32_t>(&found->second)) return *value;
  return std::nullopt;
}

std::optional<float> Preferences::GetFloat(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  if (const auto* value = std::get_if<float>(&found->second)) return *value;
  return std::nullopt;
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  RequireUtf8(value, "value");
  Store(key, std::string(value));
}

void Preferences::SetInt(std::string_view key, int32_t value) { Store(key, value); }

void Preferences::SetFloat(std::string_view key, float value) {
  // JSON has no NaN or infinity; the library would write null, which the next load would drop.
  if (!std::isfinite(value)) throw Error(ErrorKind::Argument, "A preference float must be finite.");
  Store(key, value);
}

void Preferences::Store(std::string_view key, Value value) {
  // Checked before the maps change, so a refused key leaves them as they were.
  RequireUtf8(key, "key");
  values_.insert_or_assign(std::string(key), std::move(value));
  // Serialize writes the unreadable entries last, so one left here would overwrite the new value.
  if (const auto kept = unreadable_.find(key); kept != unreadable_.end()) unreadable_.erase(kept);
  dirty_ = true;
}

void Preferences::DeleteKey(std::string_view key) {
  const auto found = values_.find(key);
  const auto kept = unreadable_.find(key);
  // Deleting an unknown key leaves dirty_ alone, so it causes no write.
  if (found == values_.end() && kept == unreadable_.end()) return;
  if (found != values_.end()) values_.erase(found);
  if (kept != unreadable_.end()) unreadable_.erase(kept);
  dirty_ = true;
}

void Preferences::DeleteAll() {
  if (values_.empty() && unreadable_.empty()) return;
  values_.clear();
  unreadable_.clear();
  dirty_ = true;
}

std::string Preferences::Serialize() const {
  json values = json::object();
  for (const auto& [key, value] : values_) {
    // The variant holds one type at a time, so at most one of these three lines applies: the int 7
    // becomes {"int": 7}.
    if (const auto* text = std::get_if<std::string>(&value)) values[key] = {{kStringTag, *text}};
    if (const auto* number = std::get_if<int32_t>(&value)) values[key] = {{kIntTag, *number}};
    if (const auto* real = std::get_if<float>(&value)) values[key] = {{kFloatTag, *real}};
  }
  // Load kept these as JSON text; parsing puts back the entry itself rather than a quoted string.
  for (const auto& [key, entry] : unreadable_) values[key] = json::parse(entry);
  return json{{"format", kFormat}, {"values", std::move(values)}}.dump(2);
}

bool Preferences::Save() {
  try {
    WriteAtomically(Serialize());
    // Reached only when the write did not throw, so after a failure the changes stay dirty and the
    // destructor tries again.
    dirty_ = false;
    return true;
  } catch (const std::exception& error) {
    Log::Warning(fmt::format("Preferences were not saved: {}", error.what()));
    return false;
  }
}

void Preferences::WriteAtomically(const std::string& text) const {
  PrivateFile::Replace(FilePath(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace Kelvox::Platform
