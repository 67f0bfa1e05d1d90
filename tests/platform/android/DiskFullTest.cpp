/*
 * Downloads a 512 KiB pack into a files folder on a small disk and expects the job to fail for
 * lack of space after some bytes, with its partial file gone.
 */
#include <gtest/gtest.h>

#include "platform/android/DownloadFixture.h"
#include "support/SmallDisk.h"

namespace Kelvox::Platform::Testing {
namespace {

using DiskFullTest = DownloadFixture;

TEST_F(DiskFullTest, AFullDiskFailsWithInsufficientSpaceAndDeletesTheFile) {
  const Kelvox::Testing::SmallDisk disk(FilesFolder());
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  Publish("a.pack", 512 * 1024);
  Start();
  const int64_t id = Enqueue("a.pack");
  const DownloadRow row = WaitForStatus(id, DownloadStatus::kFailed);
  EXPECT_EQ(row.reason, DownloadReason::kInsufficientSpace);
  EXPECT_GT(row.bytesSoFar, 0);
  EXPECT_FALSE(std::filesystem::exists(Destination()));
  // The service must end before `disk`, a local of this body that the fixture's own cleanup would
  // outlive.
  manager_.reset();
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
