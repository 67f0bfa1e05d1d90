/*
 * Queues mount requests and hands back a PackLoad for each; MountPending later turns every request
 * into a mounted pack or a failed load with a logged reason. The table of packs sits behind a
 * shared pointer, so a pack's unload callback can remove it from the table, or do nothing once the
 * table is gone. Scene lookup walks that table backwards and reads scene text from the packs on
 * each call.
 */
#include "platform/assets/AssetPacks.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/assets/AssetNames.h"
#include "platform/assets/PackIndex.h"
#include "platform/core/Error.h"
#include "platform/core/FileStream.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

// Packs mounted from a given stream share this origin. The check for an earlier mount applies only
// to requests without a stream, so several can be mounted together.
constexpr std::string_view kStreamOrigin = "stream";

}  // namespace

AssetPacks::AssetPacks(std::shared_ptr<CompletionQueue> completions) : completions_(std::move(completions)) {}

AssetPacks::~AssetPacks() {
  // Ends the requests that were still queued, so their holders are not left with a load that stays
  // pending.
  for (Request& request : requests_) request.load->Fail("The runtime shut down.");
}

std::shared_ptr<PackLoad> AssetPacks::MountFileAsync(const std::filesystem::path& path) {
  auto load = std::make_shared<PackLoad>(completions_);
  requests_.push_back(Request{load, path, nullptr, kDefaultReadBuffer});
  return load;
}

std::shared_ptr<PackLoad> AssetPacks::MountStreamAsync(std::shared_ptr<SeekableStream> stream, size_t readBuffer) {
  auto load = std::make_shared<PackLoad>(completions_);
  requests_.push_back(Request{load, {}, std::move(stream), readBuffer});
  return load;
}

// Returns a copy, so a caller can unload packs while walking the list even though each unload
// removes one from the table.
std::vector<std::shared_ptr<AssetPack>> AssetPacks::Mounted() const { return table_->packs; }

bool AssetPacks::IsMounted(const std::string& origin) const {
  return std::ranges::any_of(table_->packs, [&](const auto& pack) { return pack->Origin() == origin; });
}

void AssetPacks::MountPending() {
  while (!requests_.empty()) {
    // Taken off the queue before mounting, so a request added meanwhile cannot disturb it and is
    // handled in this same loop.
    Request request = std::move(requests_.front());
    requests_.pop_front();
    Mount(request);
  }
}

void AssetPacks::Mount(Request& request) {
  std::string origin(kStreamOrigin);
  try {
    std::shared_ptr<SeekableStream> stream = request.stream;
    if (!stream) {
      // Different spellings of one file, such as "/data/a.pack" and "/data/./a.pack", become the
      // same origin, which is what the mounted check compares.
      if (!request.path.empty()) origin = std::filesystem::weakly_canonical(request.path).string();
      // Checked here and not when the request is made, so of two requests for one file in the same
      // frame the first mounts and the second fails.
      if (IsMounted(origin)) throw Error(ErrorKind::InvalidOperation, "it is already mounted");
      stream = FileStream::OpenRead(origin);
    }
    if (!stream) throw Error(ErrorKind::Argument, "no stream was given");
    std::vector<PackFormat::Entry> entries = PackIndex::Read(*stream, request.readBuffer);
    // The table owns the packs and each pack owns its callback, so a strong pointer here would
    // form a cycle that keeps them all alive.
    std::weak_ptr<Table> table = table_;
    request.load->pack_ = std::make_shared<AssetPack>(origin, std::move(stream), std::move(entries),
                                                      [table](AssetPack& pack) {
                                                        if (const auto live = table.lock()) {
                                                          std::erase_if(live->packs, [&](const auto& p) {
                                                            return p.get() == &pack;
                                                          });
                                                        }
                                                      });
    // The pack enters the table before the load completes, so code reacting to the completion can
    // already find it.
    table_->packs.push_back(request.load->pack_);
    request.load->Complete();
  } catch (const std::exception& error) {
    // Failures end here as a failed load, so one bad pack does not stop the requests queued behind
    // it.
    const auto* known = dynamic_cast<const Error*>(&error);
    const std::string reason = fmt::format("Pack {} was not mounted: {} ({})", origin, error.what(),
                                           known != nullptr ? known->TypeName() : std::string_view{"unexpected"});
    Log::Warning(reason);
    request.load->Fail(reason);
  }
}

std::optional<SceneDescription> AssetPacks::FindScene(std::string_view nameOrPath) const {
  for (auto pack = table_->packs.rbegin(); pack != table_->packs.rend(); ++pack) {
    for (const std::string& path : (*pack)->ScenePaths()) {
      // "Maps/Arena.scene" is found by "maps/arena.scene" or "ARENA", but not by "Arena.scene",
      // which is neither the full path nor the stem.
      if (!AssetNames::EqualsIgnoreAsciiCase(path, nameOrPath) &&
          !AssetNames::EqualsIgnoreAsciiCase(AssetNames::FileStem(path), nameOrPath)) {
        continue;
      }
      const std::optional<std::string> text = (*pack)->ReadScene(path);
      // An unreadable scene does not end the search, nor does one without a builder, so a pack
      // mounted earlier can still supply the name.
      if (!text) continue;
      nlohmann::json data = nlohmann::json::parse(*text, nullptr, false);
      const auto builder = data.is_object() ? data.find("builder") : data.end();
      if (!data.is_object() || builder == data.end() || !builder->is_string()) {
        Log::Warning(fmt::format("Scene {} of {} names no builder.", path, (*pack)->Origin()));
        continue;
      }
      // Braces evaluate left to right, so the builder's name is copied out before the JSON it
      // points into is moved.
      return SceneDescription{path, builder->get<std::string>(), std::move(data), -1};
    }
  }
  return std::nullopt;
}

}  // namespace Kelvox::Platform
