// The pack cache of PatchContent: its folder, the check of a file by size and SHA-256, the promotion of a
// finished download and the removal of packs the manifest no longer names.

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "content/PatchContent.h"
#include "platform/app/Application.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/core/FileBlocks.h"
#include "platform/core/FileStream.h"
#include "platform/core/Log.h"
#include "platform/crypto/Sha256.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

namespace fs = std::filesystem;
using Platform::Error;
using Platform::ErrorKind;

constexpr std::string_view kCacheUnavailable = "TAMSK_PATCH cache unavailable: ";

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Both possible results are kinds that CacheOperation turns into a warning and false, so a file
// error raised inside it never reaches its caller.
ErrorKind KindOf(const std::error_code& code) {
  if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
      code == std::errc::read_only_file_system) {
    return ErrorKind::AccessDenied;
  }
  return ErrorKind::Io;
}

[[noreturn]] void ThrowFileError(const std::error_code& code, std::string_view action, const fs::path& path) {
  throw Error(KindOf(code), fmt::format("Could not {} {}: {}", action, path.string(), code.message()));
}

// Compares exactly, letter case included. Files are named by content, so a pack that merely moves
// between the three roles is kept.
bool NamedByCurrent(std::string_view stem, const PatchContent::Manifest& current) {
  return stem == current.core.sha256 || stem == current.world.sha256 || stem == current.premium.sha256;
}

// Collects first and deletes nothing, so the folder does not change while it is being listed.
std::vector<fs::path> StalePacks(const fs::path& root, const PatchContent::Manifest& current) {
  std::vector<fs::path> stale;
  std::error_code code;
  fs::directory_iterator entries(root, code);
  if (code) ThrowFileError(code, "list", root);
  for (const fs::directory_iterator end; entries != end; entries.increment(code)) {
    if (code) ThrowFileError(code, "list", root);
    if (!entries->is_regular_file(code)) continue;
    const std::string name = entries->path().filename().string();
    if (!name.ends_with(PatchContent::PackExtension)) continue;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - PatchContent::PackExtension.size());
    // A file whose stem is not a well-formed hash is left alone, even if it has the pack
    // extension.
    if (PatchContent::ValidHash(stem) && !NamedByCurrent(stem, current)) stale.push_back(entries->path());
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops before its own
  // test can see the error; this one catches it.
  if (code) ThrowFileError(code, "list", root);
  return stale;
}

}  // namespace

fs::path PatchContent::CacheRoot() {
  return Platform::Runtime::Current().Get<Platform::Application>().PersistentDataPath() / CacheFolder;
}

bool PatchContent::ValidHash(std::string_view hash) {
  return hash.size() == HashLength && std::ranges::all_of(hash, IsLowerHex);
}

bool PatchContent::ValidFile(const fs::path& path, std::string_view hash, int64_t length, const Progress& progress) {
  // Opened before the size is read, so the bytes hashed are those of the file that was measured. What is not a
  // regular file of ours (a FIFO that would hold the worker, a link) counts as no file.
  const std::unique_ptr<Platform::FileStream> file =
      Platform::FileStream::TryOpenRead(path, Platform::Refused::AsMissing, Platform::FileLinks::Refuse);
  // The cheap length test comes first, so a truncated file is rejected without hashing it.
  if (!file || file->Length() != length) return false;

  Platform::Sha256 digest;
  int64_t hashed = 0;
  Platform::FileBlocks::ForEach(*file, HashBlockBytes, [&](std::span<const uint8_t> block) {
    digest.Update(block);
    hashed += static_cast<int64_t>(block.size());
    // Receives the running total, not the block size. It may throw to abandon the check; the file
    // is closed as the exception passes through.
    if (progress) progress(hashed);
  });
  return Platform::AssetNames::EqualsIgnoreAsciiCase(Platform::HexLower(digest.Finish()), hash);
}

// Gives the final name only to a file that has just passed the check. A bad file under that name
// is deleted, then the ".part" is tried; one that fails too stays on disk and the result is false.
// Progress starts again from zero for the second file.
bool PatchContent::RestoreVerifiedFile(const fs::path& path, const Pack& pack, const Progress& progress) {
  if (ValidFile(path, pack.sha256, pack.bytes, progress)) return true;
  std::error_code code;
  // A missing file is no error here, so the usual "not downloaded yet" case passes straight on to
  // the ".part".
  fs::remove(path, code);
  if (code) ThrowFileError(code, "delete", path);
  fs::path part = path;
  part += PartExtension;
  if (!ValidFile(part, pack.sha256, pack.bytes, progress)) return false;
  fs::rename(part, path, code);
  if (code) ThrowFileError(code, "move", part);
  return true;
}

void PatchContent::TrimCache(const Manifest& current) {
  // The result is ignored: the first failed deletion ends the pass with a warning, and the
  // remaining stale packs stay until a later trim.
  CacheOperation([&] {
    const fs::path root = CacheRoot();
    std::error_code code;
    if (!fs::exists(root, code)) {
      if (code) ThrowFileError(code, "inspect", root);
      return;
    }
    for (const fs::path& stale : StalePacks(root, current)) {
      fs::remove(stale, code);
      if (code) ThrowFileError(code, "delete", stale);
    }
  });
}

bool PatchContent::CacheOperation(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const Error& error) {
    // Other kinds do not describe an unusable cache, a stop request or a bad argument for
    // instance, so they go on to the caller.
    if (error.Kind() != ErrorKind::Io && error.Kind() != ErrorKind::AccessDenied) throw;
    Platform::Log::Warning(fmt::format("{}{}", kCacheUnavailable, error.TypeName()));
  } catch (const fs::filesystem_error& error) {
    Platform::Log::Warning(fmt::format("{}{}", kCacheUnavailable, Platform::KindName(KindOf(error.code()))));
  }
  return false;
}

}  // namespace Kelvox::Network
