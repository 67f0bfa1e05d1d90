#pragma once
// Whole-file reads and atomic replacements of app-private files (preferences, the download table): mode 0600 in a
// folder of mode 0700, written to a temporary file, synced and renamed, and read into wiped memory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/core/SecretBytes.h"

namespace Kelvox::Platform::PrivateFile {

// Nothing when no file exists; Error(Io) when it cannot be read or is larger than `maxBytes`.
std::optional<SecretBytes> Read(const std::filesystem::path& file, size_t maxBytes);
// Error(Io) on failure, leaving any previous file whole.
void Replace(const std::filesystem::path& file, std::span<const uint8_t> bytes);
// Deletes the temporaries of Replace that a crash left beside `file` (its name, ".", six letters or digits), which
// may hold what the file held. For the owner of the file when it starts; failures are ignored.
void RemoveStaleTemporaries(const std::filesystem::path& file);

}  // namespace Kelvox::Platform::PrivateFile
