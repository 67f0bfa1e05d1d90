/*
 * Gives download tests one path to follow: Publish puts bytes on the server, Start builds the
 * service, Enqueue asks it for them and WaitFor blocks until the job's row meets a condition.
 * Start has to come before Enqueue or a wait, because both go through `manager_`, which is empty
 * until then. Folder, clock and server belong to the fixture, so they outlast each service
 * instance and a restart meets the same files and port.
 */
#pragma once
// The headless download service over a manual clock and a temporary folder, fetching from a loopback patch
// server of the test's own; "a restart" is a new service instance over the same table.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "patchserver/LoopbackPatchServer.h"
#include "platform/android/HeadlessDownloadManager.h"
#include "platform/core/Log.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/Random.h"
#include "support/TestPaths.h"

namespace Kelvox::Platform::Testing {

class DownloadFixture : public ::testing::Test {
 protected:
  static constexpr std::chrono::seconds kWallLimit{20};
  static constexpr std::string_view kSubPath = "tamsko-patch/pack.part";

  DownloadFixture() { Log::SetEchoToStderr(false); }
  ~DownloadFixture() override {
    // Ended while the echo is still off, so that nothing logged during shutdown reaches stderr.
    manager_.reset();
    Log::SetEchoToStderr(true);
  }

  std::filesystem::path FilesFolder() const { return folder_.Path() / "files"; }
  std::filesystem::path TableFile() const { return folder_.Path() / "system" / "downloads.json"; }
  std::filesystem::path Destination() const { return FilesFolder() / kSubPath; }

  HeadlessDownloadManager& Start() {
    manager_ = std::make_unique<HeadlessDownloadManager>(HeadlessDownloadOptions{
        FilesFolder(), TableFile(), &clock_, HttpsSettings{server_.CaBundle(), server_.Port()}});
    return *manager_;
  }
  HeadlessDownloadManager& Restart() {
    // Start alone would construct the new instance before the assignment destroyed the old one,
    // leaving two at work on one table for a moment.
    manager_.reset();
    return Start();
  }

  // A file of `size` reproducible bytes published as public/<name>.
  std::vector<uint8_t> Publish(std::string_view name, size_t size) {
    // The size is the seed, so two packs of equal size have equal contents.
    Random random(size);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.NextInt());
    server_.Put("public/" + std::string(name), bytes);
    return bytes;
  }

  int64_t Enqueue(std::string_view name, std::string_view subPath = kSubPath) {
    DownloadRequest request;
    request.url = server_.Url("public/" + std::string(name));
    request.title = "Tamsko · Descărcare resurse";
    request.destinationSubPath = subPath;
    return manager_->Enqueue(request);
  }

  // The row once `done` holds for it (or the last row seen, with a failure).
  DownloadRow WaitFor(int64_t id, const std::function<bool(const DownloadRow&)>& done) {
    std::optional<DownloadRow> last;
    const bool reached = manager_->WaitUntil(
        id,
        [&](const std::optional<DownloadRow>& row) {
          // Copied on each call, so a wait that runs out can still report how far the job got.
          last = row;
          return row && done(*row);
        },
        kWallLimit);
    EXPECT_TRUE(reached) << "status " << (last ? last->status : -1) << " reason " << (last ? last->reason : -1)
                         << " bytes " << (last ? last->bytesSoFar : -1);
    return last.value_or(DownloadRow{});
  }
  DownloadRow WaitForStatus(int64_t id, int status) {
    return WaitFor(id, [&](const DownloadRow& row) { return row.status == status; });
  }

  static std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A missing file reads as empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string TableText() const {
    const auto bytes = ReadFile(TableFile());
    return {bytes.begin(), bytes.end()};
  }

  Kelvox::Testing::TemporaryFolder folder_;
  ManualClock clock_;
  LogCapture log_;
  PatchServer::LoopbackPatchServer server_;
  // Declared last, so it is destroyed before the clock it points to and the server it fetches
  // from.
  std::unique_ptr<HeadlessDownloadManager> manager_;
};

}  // namespace Kelvox::Platform::Testing
