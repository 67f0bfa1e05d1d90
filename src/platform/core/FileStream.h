#pragma once
// A read-only stream over a regular file on disk, and the one way the client opens a file it reads. The open never
// blocks (a FIFO or a device would otherwise hold it until a writer came): O_NONBLOCK, then fstat, and anything
// but a regular file is refused.

#include <filesystem>
#include <memory>

#include "platform/core/SeekableStream.h"

namespace Kelvox::Platform {

// Whether a symbolic link at the path itself is followed (files the client keeps itself, such as cached packs,
// are never links).
enum class FileLinks { Follow, Refuse };
// What TryOpenRead makes of a path that holds something it refuses: as good as no file, or a bad file to report.
enum class Refused { AsMissing, AsError };

class FileStream final : public SeekableStream {
 public:
  // Error(Io) naming the path when the file cannot be opened or is not a regular file.
  static std::unique_ptr<FileStream> OpenRead(const std::filesystem::path& path, FileLinks links = FileLinks::Follow);
  // Null when nothing is at `path`. What is there is refused when it is not a regular file (with
  // FileLinks::Refuse, also when it is a link): null with Refused::AsMissing, else Error(Io). Error(Io) naming
  // the path for any other failure to open it.
  static std::unique_ptr<FileStream> TryOpenRead(const std::filesystem::path& path, Refused refused,
                                                 FileLinks links = FileLinks::Follow);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  size_t Read(std::span<uint8_t> out) override;
  // Error(Io) for a position before the start, Error(Argument) when offset and base overflow.
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Length() const override { return length_; }
  int64_t Position() const override { return position_; }
  void Dispose() override;

  // pread(2): safe from several threads at once.
  void ReadAt(int64_t offset, std::span<uint8_t> out) override;

 private:
  friend class FileBlocks;
  FileStream(int descriptor, int64_t length) : descriptor_(descriptor), length_(length) {}
  size_t ReadSomeAt(int64_t offset, std::span<uint8_t> out) const;
  void RequireOpen() const;

  int descriptor_ = -1;
  int64_t length_ = 0;
  int64_t position_ = 0;
};

}  // namespace Kelvox::Platform
