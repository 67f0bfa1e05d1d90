#pragma once
// What the local files fuzzer checks on one input, shared with the corpus replay test. The first byte picks the
// file (preferences, the download table, a package archive, the keystore), the rest is what the file holds. A file
// its reader refuses is set aside as the reader says (or, for an archive, read as no package); a file it takes,
// saved again, is taken again and saves to the same bytes (the keystore, which makes a new random key on each save,
// to the same bytes with the new key added).

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "platform/android/DownloadTable.h"
#include "platform/android/KeyStore.h"
#include "platform/android/PackageArchive.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace Kelvox::Fuzz {

namespace fs = std::filesystem;

enum class LocalFile : uint8_t { Preferences, DownloadTable, PackageArchive, KeyStore, Count };

inline fs::path BadFileOf(const fs::path& file) { return file.string() + ".bad"; }

// How a reader that sets bad files aside left `file` it was given `contents` in: untouched, or moved whole to
// ".bad" with a warning that says so. `setAside` tells which.
inline Failure CheckSetAside(const fs::path& file, std::span<const uint8_t> contents, const Platform::LogCapture& log,
                             bool& setAside) {
  const bool present = fs::exists(file);
  const bool bad = fs::exists(BadFileOf(file));
  setAside = bad;
  if (present == bad) return present ? "the file was copied aside" : "the file is gone without a copy aside";
  if (!std::ranges::equal(ReadWholeFile(present ? file : BadFileOf(file)), contents)) {
    return present ? "reading changed the file" : "the file set aside differs from the one read";
  }
  if (bad && !log.Contains("set aside")) return "the file was set aside without a warning";
  // The next load must find only what the next save writes.
  std::filesystem::remove(BadFileOf(file));
  return std::nullopt;
}

// ---- Preferences

// The keys the file names, which the store is asked for after each load.
inline std::vector<std::string> PreferenceKeys(std::span<const uint8_t> contents) {
  const nlohmann::json document = nlohmann::json::parse(contents.begin(), contents.end(), nullptr, false);
  std::vector<std::string> keys;
  const auto values = document.is_object() ? document.find("values") : document.end();
  if (values == document.end() || !values->is_object()) return keys;
  for (const auto& [key, entry] : values->items()) keys.push_back(key);
  return keys;
}

using PreferenceReading = std::tuple<std::optional<std::string>, std::optional<int32_t>, std::optional<float>>;

inline std::vector<PreferenceReading> ReadPreferences(const Platform::Preferences& preferences,
                                                      const std::vector<std::string>& keys) {
  std::vector<PreferenceReading> readings;
  for (const std::string& key : keys) {
    readings.emplace_back(preferences.GetString(key), preferences.GetInt(key), preferences.GetFloat(key));
  }
  return readings;
}

inline Failure CheckPreferences(const fs::path& folder, std::span<const uint8_t> contents) {
  const fs::path file = folder / Platform::Preferences::kFileName;
  WriteWholeFile(file, contents);
  const std::vector<std::string> keys = PreferenceKeys(contents);
  std::vector<uint8_t> saved;
  std::vector<PreferenceReading> first;
  {
    Platform::LogCapture log;
    Platform::Preferences preferences(folder);
    bool setAside = false;
    if (Failure failure = CheckSetAside(file, contents, log, setAside)) return failure;
    if (setAside && std::ranges::any_of(keys, [&](const auto& key) { return preferences.HasKey(key); })) {
      return "a file set aside still gave values";
    }
    first = ReadPreferences(preferences, keys);
    if (!preferences.Save()) return "the preferences could not be saved";
    saved = ReadWholeFile(file);
  }
  Platform::LogCapture log;
  Platform::Preferences again(folder);
  bool setAside = false;
  if (Failure failure = CheckSetAside(file, saved, log, setAside)) return failure;
  if (setAside) return "the saved preferences were set aside";
  if (ReadPreferences(again, keys) != first) return "a value read differently after a save";
  if (!again.Save() || ReadWholeFile(file) != saved) return "a second save wrote other bytes";
  return std::nullopt;
}

// ---- The download table

inline Failure SameJobs(const Platform::DownloadTable::Contents& a, const Platform::DownloadTable::Contents& b) {
  if (a.nextId != b.nextId) return "the next id differs after a save";
  if (a.jobs.size() != b.jobs.size()) return "the job count differs after a save";
  for (const auto& [id, job] : a.jobs) {
    const auto other = b.jobs.find(id);
    if (other == b.jobs.end()) return "a job is missing after a save";
    const Platform::DownloadJob& o = other->second;
    // Headers are left out: whether they outlive a restart is the table's own rule, held by the byte check.
    if (std::tie(job.url, job.title, job.notificationVisibility, job.subPath, job.status, job.reason, job.bytesSoFar,
                 job.totalBytes, job.interruptions,
                 job.started) != std::tie(o.url, o.title, o.notificationVisibility, o.subPath, o.status, o.reason,
                                          o.bytesSoFar, o.totalBytes, o.interruptions, o.started)) {
      return "a job reads differently after a save";
    }
  }
  return std::nullopt;
}

inline Failure CheckDownloadTable(const fs::path& folder, std::span<const uint8_t> contents) {
  const fs::path file = folder / "downloads.json";
  WriteWholeFile(file, contents);
  const Platform::DownloadTable table(file);
  Platform::DownloadTable::Contents first;
  {
    Platform::LogCapture log;
    first = table.Load();
    bool setAside = false;
    if (Failure failure = CheckSetAside(file, contents, log, setAside)) return failure;
    if (setAside && (first.nextId != Platform::DownloadTable::Contents{}.nextId || !first.jobs.empty())) {
      return "a table set aside still gave jobs";
    }
  }
  table.Save(first);
  const std::vector<uint8_t> saved = ReadWholeFile(file);
  Platform::LogCapture log;
  const Platform::DownloadTable::Contents second = table.Load();
  bool setAside = false;
  if (Failure failure = CheckSetAside(file, saved, log, setAside)) return failure;
  if (setAside) return "the saved table was set aside";
  if (Failure failure = SameJobs(first, second)) return failure;
  table.Save(second);
  if (ReadWholeFile(file) != saved) return "a second save wrote other bytes";
  return std::nullopt;
}

// ---- Package archives

inline Failure CheckPackageArchive(const fs::path& folder, std::span<const uint8_t> contents) {
  const fs::path file = folder / "package.kvpk";
  WriteWholeFile(file, contents);
  const std::optional<Platform::PackageInfo> info = Platform::PackageArchive::Read(file);
  if (!std::ranges::equal(ReadWholeFile(file), contents)) return "reading changed the archive";
  if (!info) return std::nullopt;
  // A header it takes lies inside the file, and the payload is what follows it.
  constexpr size_t prefix = Platform::PackageArchive::kMagic.size() + sizeof(uint32_t);
  if (contents.size() < prefix) return "an archive shorter than its prefix was read";
  const uint32_t length = Platform::ByteReader(contents).U32(Platform::PackageArchive::kMagic.size());
  if (length > Platform::PackageArchive::kMaxHeaderBytes || length > contents.size() - prefix) {
    return "a header past its bounds was read";
  }
  const fs::path copy = folder / "package-again.kvpk";
  Platform::PackageArchive::Write(copy, info->packageName, info->longVersionCode, contents.subspan(prefix + length));
  if (Platform::PackageArchive::Read(copy) != info) return "the written archive reads differently";
  return std::nullopt;
}

// ---- The keystore

inline Failure CheckKeyStore(const fs::path& folder, std::span<const uint8_t> contents) {
  constexpr std::string_view alias = "fuzz-added";
  constexpr size_t header = 8 + 2;
  const fs::path file = folder / Platform::KeyStore::kFileName;
  WriteWholeFile(file, contents);
  Platform::KeyStore keys(file);
  if (contents.size() > Platform::KeyStore::kMaxFileBytes) {
    try {
      keys.ContainsAlias(alias);
      return "an oversized keystore was read";
    } catch (const Platform::Error& error) {
      if (error.Kind() != Platform::ErrorKind::Io) throw;
      return std::ranges::equal(ReadWholeFile(file), contents) ? std::nullopt : Failure("an oversized file changed");
    }
  }
  Platform::LogCapture log;
  const bool had = keys.ContainsAlias(alias);
  bool setAside = false;
  if (Failure failure = CheckSetAside(file, contents, log, setAside)) return failure;
  if (setAside) return had ? Failure("a file set aside still gave a key") : std::nullopt;
  const size_t count = Platform::ByteReader(contents).U16(8);
  if (!had && count == Platform::KeyStore::kMaxEntries) return std::nullopt;
  keys.CreateAesGcmKey(alias);
  const std::vector<uint8_t> saved = ReadWholeFile(file);
  const size_t added = had ? 0 : 1 + alias.size() + Platform::KeyStore::kKeySize;
  if (saved.size() != contents.size() + added) return "a save changed the size of the keys kept";
  if (Platform::ByteReader(saved).U16(8) != count + (had ? 0 : 1)) return "a save counted the keys wrongly";
  if (!had && !std::ranges::equal(std::span(saved).subspan(header, contents.size() - header),
                                  contents.subspan(header))) {
    return "a save changed the keys it kept";
  }
  if (!keys.ContainsAlias(alias) || fs::exists(BadFileOf(file))) return "the saved keystore was not taken again";
  return std::nullopt;
}

inline Failure CheckLocalFile(std::span<const uint8_t> data) {
  static const ScratchFolder scratch("kelvox-fuzz-local-files");
  if (data.empty()) return std::nullopt;
  ClearFolder(scratch.Path());
  const std::span<const uint8_t> contents = data.subspan(1);
  try {
    switch (static_cast<LocalFile>(data[0] % static_cast<uint8_t>(LocalFile::Count))) {
      case LocalFile::Preferences: return CheckPreferences(scratch.Path(), contents);
      case LocalFile::DownloadTable: return CheckDownloadTable(scratch.Path(), contents);
      case LocalFile::KeyStore: return CheckKeyStore(scratch.Path(), contents);
      default: return CheckPackageArchive(scratch.Path(), contents);
    }
  } catch (const std::exception& error) {
    return std::string("unexpected exception: ") + error.what();
  }
}

}  // namespace Kelvox::Fuzz
