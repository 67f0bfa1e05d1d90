#pragma once
// The download service's private job table: a JSON file (mode 0600, in a folder of mode 0700) replaced atomically
// on every change, so a new service instance over the same file is the service after a restart. It holds request
// headers, which may be bearer tokens: the text is built and read in wiped memory.

#include <cstdint>
#include <filesystem>
#include <map>

#include "platform/android/DownloadJob.h"

namespace Kelvox::Platform {

class DownloadTable {
 public:
  static constexpr int kFormat = 1;
  static constexpr std::string_view kBadSuffix = ".bad";

  struct Contents {
    int64_t nextId = 1;
    std::map<int64_t, DownloadJob> jobs{};
  };

  explicit DownloadTable(std::filesystem::path file) : file_(std::move(file)) {}

  // No file: an empty table. A file that cannot be read or parsed is moved aside as ".bad", with a warning, and
  // the table starts empty.
  Contents Load() const;
  // Error(Io) when the file cannot be written; the previous file then stays whole.
  void Save(const Contents& contents) const;
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace Kelvox::Platform
