/*
 * Opens regular files and reads them by position. Both open functions go through OpenRegular,
 * which sorts a path into file, missing or refused, and the callers turn that into a stream, null
 * or an error. Every read ends in ReadSomeAt, which uses an explicit offset; Read adds the
 * stream's own position on top, while ReadAt leaves it alone. The length is taken once, at
 * opening.
 */
#include "platform/core/FileStream.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

enum class Opened { File, Missing, Refused };

struct Opening {
  Opened outcome = Opened::Missing;
  int descriptor = -1;
  int64_t length = 0;
};

Opening OpenRegular(const std::filesystem::path& path, FileLinks links) {
  // O_NOCTTY keeps a terminal at the path from becoming the process's controlling terminal, and
  // O_CLOEXEC keeps the descriptor out of programs started by exec.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == FileLinks::Refuse) flags |= O_NOFOLLOW;
  const int descriptor = ::open(path.c_str(), flags);
  if (descriptor < 0) {
    // ENOTDIR means that a parent in the path is not a directory, so nothing can exist there; it
    // counts as missing.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    // A link that is refused, or a socket or device node that cannot be opened this way.
    if (errno == ELOOP || errno == ENXIO || errno == ENODEV) return {Opened::Refused};
    throw Error(ErrorKind::Io, fmt::format("Cannot open {}: {}", path.string(), std::strerror(errno)));
  }
  struct stat info {};
  // The type is checked on the open descriptor rather than the path, so it describes the very file
  // that will be read even if the path is replaced meanwhile.
  if (::fstat(descriptor, &info) != 0) {
    // Saved first, because close may overwrite errno.
    const int failure = errno;
    ::close(descriptor);
    throw Error(ErrorKind::Io, fmt::format("Cannot inspect {}: {}", path.string(), std::strerror(failure)));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return {Opened::Refused};
  }
  // Reads of a regular file never wait anyway; the flag is dropped so the descriptor reads as any other.
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return {Opened::File, descriptor, static_cast<int64_t>(info.st_size)};
}

}  // namespace

std::unique_ptr<FileStream> FileStream::OpenRead(const std::filesystem::path& path, FileLinks links) {
  std::unique_ptr<FileStream> stream = TryOpenRead(path, Refused::AsError, links);
  // With AsError a refused path has already thrown, so null here can only mean missing, which is
  // why the text for ENOENT fits.
  if (!stream) throw Error(ErrorKind::Io, fmt::format("Cannot open {}: {}", path.string(), std::strerror(ENOENT)));
  return stream;
}

std::unique_ptr<FileStream> FileStream::TryOpenRead(const std::filesystem::path& path, Refused refused,
                                                    FileLinks links) {
  const Opening opened = OpenRegular(path, links);
  if (opened.outcome == Opened::Refused && refused == Refused::AsError) {
    throw Error(ErrorKind::Io, fmt::format("Not a readable file: {}", path.string()));
  }
  if (opened.outcome != Opened::File) return nullptr;
  // The stream takes over the descriptor and closes it in Dispose.
  return std::unique_ptr<FileStream>(new FileStream(opened.descriptor, opened.length));
}

FileStream::~FileStream() { Dispose(); }

void FileStream::Dispose() {
  if (descriptor_ >= 0) ::close(descriptor_);
  // Marks the stream as disposed: a second Dispose, such as the destructor's, closes nothing, and
  // later reads or seeks fail in RequireOpen.
  descriptor_ = -1;
}

void FileStream::RequireOpen() const {
  if (descriptor_ < 0) throw Error(ErrorKind::InvalidOperation, "The file stream is disposed.");
}

size_t FileStream::ReadSomeAt(int64_t offset, std::span<uint8_t> out) const {
  RequireOpen();
  if (offset < 0) throw Error(ErrorKind::Argument, "Negative file offset.");
  // Zero is the end-of-file answer, also for a position that Seek placed beyond the length.
  if (out.empty() || offset >= length_) return 0;
  for (;;) {
    const ssize_t got = ::pread(descriptor_, out.data(), out.size(), static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    // A read interrupted by a signal before any byte arrived is tried again.
    if (errno != EINTR) throw Error(ErrorKind::Io, fmt::format("File read failed: {}", std::strerror(errno)));
  }
}

size_t FileStream::Read(std::span<uint8_t> out) {
  const size_t got = ReadSomeAt(position_, out);
  position_ += static_cast<int64_t>(got);
  return got;
}

// Fills the whole span or throws, looping because one pread may return fewer bytes than asked. On
// a throw the front of the span may already be overwritten.
void FileStream::ReadAt(int64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const size_t got = ReadSomeAt(offset + static_cast<int64_t>(done), out.subspan(done));
    if (got == 0) throw Error(ErrorKind::EndOfStream, "The file ended before the bytes asked for.");
    done += got;
  }
}

// With a length of 100, an offset of -10 from the end lands on 90. A target past the end is
// accepted. The position is assigned after all the checks, so a failed seek leaves it unchanged.
int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
  RequireOpen();
  int64_t base = 0;
  switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = position_; break;
    case SeekOrigin::End: base = length_; break;
    default: throw Error(ErrorKind::Argument, "Unknown seek origin.");
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target)) throw Error(ErrorKind::Argument, "Seek offset overflows.");
  if (target < 0) throw Error(ErrorKind::Io, "Seek before the start of the file.");
  position_ = target;
  return position_;
}

}  // namespace Kelvox::Platform
