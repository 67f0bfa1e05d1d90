#pragma once
// Mounting asset packs from files or seekable streams. A mount reads the pack's index at the next frame
// boundary, on the main thread; blobs are read only when assets load. A file mounts once while mounted (by
// canonical path). Scene entries of mounted packs are found here, latest mount first.

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/assets/PackLoad.h"
#include "platform/core/CompletionQueue.h"
#include "platform/core/SeekableStream.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform {

class AssetPacks {
 public:
  static constexpr size_t kDefaultReadBuffer = 65536;

  explicit AssetPacks(std::shared_ptr<CompletionQueue> completions);
  ~AssetPacks();
  AssetPacks(const AssetPacks&) = delete;
  AssetPacks& operator=(const AssetPacks&) = delete;

  std::shared_ptr<PackLoad> MountFileAsync(const std::filesystem::path& path);
  std::shared_ptr<PackLoad> MountStreamAsync(std::shared_ptr<SeekableStream> stream,
                                             size_t readBuffer = kDefaultReadBuffer);
  // Mounted packs in mount order.
  std::vector<std::shared_ptr<AssetPack>> Mounted() const;
  // A scene entry by path or by file name without extension, ASCII case ignored, latest mount first.
  std::optional<SceneDescription> FindScene(std::string_view nameOrPath) const;

  // Frame step 2: reads the indexes of the mounts requested since the last frame.
  void MountPending();

 private:
  struct Request {
    std::shared_ptr<PackLoad> load;
    std::filesystem::path path;
    std::shared_ptr<SeekableStream> stream;
    size_t readBuffer = kDefaultReadBuffer;
  };
  struct Table {
    std::vector<std::shared_ptr<AssetPack>> packs;
  };
  void Mount(Request& request);
  bool IsMounted(const std::string& origin) const;

  std::shared_ptr<CompletionQueue> completions_;
  std::shared_ptr<Table> table_ = std::make_shared<Table>();
  std::deque<Request> requests_;
};

}  // namespace Kelvox::Platform
