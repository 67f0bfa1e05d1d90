/*
 * Lists a folder's files, converts each by its extension and collects the blobs in a PackWriter,
 * which writes the pack once at the end. A file that fails to convert or to be added throws out of
 * the loop, so Write is not reached.
 */
#include "platform/assets/FolderPacker.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "platform/assets/PackWriter.h"
#include "platform/assets/ResourceTypes.h"
#include "platform/core/Error.h"
#include "platform/core/FileStream.h"

namespace Kelvox::Platform {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesBelow(const fs::path& folder, std::vector<std::string>& skipped) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw Error(ErrorKind::Io, fmt::format("{} is not a folder.", folder.string()));
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error)) {
    if (error) throw Error(ErrorKind::Io, fmt::format("Cannot list {}: {}", folder.string(), error.message()));
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    // Tested before is_regular_file, which follows links and would accept a link to a file.
    if (it->is_symlink(error)) {
      skipped.push_back(relative);
      continue;
    }
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting gives the writer the same order on each run over the
  // same files.
  std::ranges::sort(files);
  return files;
}

std::string ReadAll(const fs::path& file) {
  const std::unique_ptr<FileStream> in = FileStream::OpenRead(file, FileLinks::Refuse);
  std::string bytes(static_cast<size_t>(in->Length()), '\0');
  in->ReadAt(0, {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()});
  return bytes;
}

}  // namespace

FolderPacker::Result FolderPacker::Pack(const fs::path& folder, const fs::path& pack) {
  Result result;
  PackWriter writer;
  for (const fs::path& file : FilesBelow(folder, result.skipped)) {
    const std::string relative = file.lexically_relative(folder).generic_string();
    const auto kind = ResourceTypes::Classify(relative);
    if (!kind) {
      result.skipped.push_back(relative);
      continue;
    }
    std::string problem;
    auto blob = ResourceTypes::Convert(*kind, ReadAll(file), problem);
    if (!blob) throw Error(ErrorKind::InvalidData, fmt::format("{}: {}", relative, problem));
    try {
      writer.AddBlob(kind->name, std::move(blob->tag), std::move(blob->bytes));
    } catch (const Error& error) {
      // Asset names carry no extension, so the path is put in front to show which file clashed.
      // The error leaves as Argument whatever kind it had.
      throw Error(ErrorKind::Argument, fmt::format("{}: {}", relative, error.what()));
    }
    ++result.packed;
  }
  writer.Write(pack);
  return result;
}

}  // namespace Kelvox::Platform
