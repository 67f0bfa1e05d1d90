#pragma once
// The download service's private job table: a JSON file (mode 0600, in a folder of mode 0700) replaced atomically
// on every change, so a new service instance over the same file is the service after a restart. Secret request
// headers (a bearer token) are never written to it; the others are, built and read in wiped memory.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>

#include "platform/android/DownloadJob.h"

namespace Kelvox::Platform {

class DownloadTable {
 public:
  static constexpr int kFormat = 1;
  static constexpr std::string_view kBadSuffix = ".bad";

  // The counter stops here: the id it holds then is never handed out.
  static constexpr int64_t kLastId = INT64_MAX;

  struct Contents {
    // Above every job's id once loaded, and at most kLastId.
    int64_t nextId = 1;
    std::map<int64_t, DownloadJob> jobs{};
  };

  explicit DownloadTable(std::filesystem::path file) : file_(std::move(file)) {}

  // No file: an empty table. A file that cannot be read or parsed is moved aside as ".bad", with a warning, and
  // the table starts empty. A next id below 1 or not above every job's is raised to one above the largest.
  // Temporaries a crashed save left beside the file are deleted first.
  Contents Load() const;
  // Error(Io) when the file cannot be written; the previous file then stays whole.
  void Save(const Contents& contents) const;
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace Kelvox::Platform
