#pragma once
// Small typed settings kept across runs in "preferences.json" of the persistent data folder: read when the
// runtime starts, written by Save and at shutdown. The file may hold a remembered login, so it is private
// (mode 0600) and replaced atomically (temporary file, fsync, rename).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace Kelvox::Platform {

class Preferences {
 public:
  static constexpr std::string_view kFileName = "preferences.json";
  static constexpr std::string_view kBadSuffix = ".bad";

  // An unreadable or unparsable file, or anything but a regular file, is moved aside as "preferences.json.bad"
  // (with a warning) and the store starts empty. Temporaries a crashed save left beside it are deleted.
  explicit Preferences(std::filesystem::path folder);
  // Saves unsaved changes.
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // A value stored under another type reads as absent, and so does a stored number its type cannot hold (a
  // float beyond float's range, an int beyond int32): that one is warned about once, when the file is read, and
  // written back as it was until the key is set or deleted.
  std::optional<std::string> GetString(std::string_view key) const;
  std::optional<int32_t> GetInt(std::string_view key) const;
  std::optional<float> GetFloat(std::string_view key) const;
  bool HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

  // Error(Argument) for keys or values that are not valid UTF-8, and for floats that are not finite.
  void SetString(std::string_view key, std::string_view value);
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file now. A failure is logged as a warning; the values stay and a later Save tries again.
  // Returns whether the file was written.
  bool Save();
  std::filesystem::path FilePath() const { return folder_ / kFileName; }

 private:
  using Value = std::variant<std::string, int32_t, float>;
  static std::optional<Value> ValueOf(const nlohmann::json& entry);
  void Load();
  void SetAside(std::string_view reason);
  void Store(std::string_view key, Value value);
  std::string Serialize() const;
  void WriteAtomically(const std::string& text) const;

  std::filesystem::path folder_;
  std::map<std::string, Value, std::less<>> values_;
  // Entries with a number out of their type's range, as JSON text, by key.
  std::map<std::string, std::string, std::less<>> unreadable_;
  bool dirty_ = false;
};

}  // namespace Kelvox::Platform
