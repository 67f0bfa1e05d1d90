#pragma once
// Files that are not regular files, as a damaged data folder or a hostile program on the device could leave them
// where the client expects one of its files.

#include <filesystem>

namespace Kelvox::Testing {

// A FIFO at `path` with no writer: an open() for reading that may block would wait on it for ever.
void MakeFifo(const std::filesystem::path& path);
// A bound Unix socket at `path`; the socket is closed at once, its node stays.
void MakeSocketNode(const std::filesystem::path& path);

}  // namespace Kelvox::Testing
