/*
 * Reads size-limited private files whole, and replaces them so that a reader opening the path
 * finds either the old content or the new. Replace fills a temporary file beside the target, syncs
 * it and renames it over the target; sharing the folder keeps the rename within one file system. A
 * crash before the rename leaves the temporary behind, and RemoveStaleTemporaries finds it by the
 * suffix pattern both use.
 */
#include "platform/core/PrivateFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/FileStream.h"

namespace Kelvox::Platform::PrivateFile {

namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;
// mkstemp's template: it replaces the six X with letters and digits.
constexpr std::string_view kTemporarySuffix = ".XXXXXX";

// For the base "prefs", "prefs.aB3x9Z" matches, but "prefs.json" is too short and "prefs.a-3x9Z"
// has a character outside the set.
bool IsTemporaryOf(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + kTemporarySuffix.size() || !name.starts_with(base)) return false;
  const std::string_view suffix = name.substr(base.size());
  return suffix.front() == '.' && std::all_of(suffix.begin() + 1, suffix.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Reads errno, so call it before anything else can change it.
Error IoError(std::string_view what, const std::filesystem::path& file) {
  return Error(ErrorKind::Io, fmt::format("{} {}: {}", what, file.string(), std::strerror(errno)));
}

void MakeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.empty() || std::filesystem::is_directory(folder, error)) return;
  std::filesystem::create_directories(folder.parent_path(), error);
  // Only the last folder gets the private mode; its parents get the default one. EEXIST is
  // accepted because another process may create the folder after the check above.
  if (::mkdir(folder.c_str(), kPrivateFolder) != 0 && errno != EEXIST) throw IoError("cannot create", folder);
}

void WriteAll(int fd, std::span<const uint8_t> bytes, const std::filesystem::path& file) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw IoError("cannot write", file);
    // write may take only part of the bytes, so the loop goes on with the rest.
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
}

}  // namespace

std::optional<SecretBytes> Read(const std::filesystem::path& file, size_t maxBytes) {
  const std::unique_ptr<FileStream> stream = FileStream::TryOpenRead(file, Refused::AsError);
  if (!stream) return std::nullopt;
  if (static_cast<uint64_t>(stream->Length()) > maxBytes) {
    throw Error(ErrorKind::Io, fmt::format("{} is not a file of at most {} bytes.", file.string(), maxBytes));
  }
  SecretBytes bytes(static_cast<size_t>(stream->Length()));
  stream->ReadAt(0, bytes.Data());
  return bytes;
}

void Replace(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  MakeFolder(file.parent_path());
  std::string temporary = file.string() + std::string(kTemporarySuffix);
  Descriptor fd(::mkstemp(temporary.data()));
  if (fd.Get() < 0) throw IoError("cannot create a temporary file for", file);
  try {
    // Done before any content is written, so the bytes never sit under a wider mode.
    if (::fchmod(fd.Get(), kPrivateFile) != 0) throw IoError("cannot protect", temporary);
    WriteAll(fd.Get(), bytes, temporary);
    // Syncing must precede the rename, or a crash could leave the final name on incomplete
    // content.
    if (::fsync(fd.Get()) != 0) throw IoError("cannot sync", temporary);
    // Release comes first so that the destructor does not close the same number again, which
    // another thread may have been given by then.
    if (::close(fd.Release()) != 0) throw IoError("cannot close", temporary);
    if (::rename(temporary.c_str(), file.c_str()) != 0) throw IoError("cannot replace", file);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is durable only once the folder's entry is.
  Descriptor folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure is ignored here, as the new file is already in place.
  if (folder.Get() >= 0) ::fsync(folder.Get());
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
  const std::string base = file.filename().string();
  std::error_code error;
  for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    if (!IsTemporaryOf(it->path().filename().string(), base)) continue;
    std::error_code ignored;
    // symlink_status does not follow links, so a link with a matching name is left alone.
    if (it->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

}  // namespace Kelvox::Platform::PrivateFile
