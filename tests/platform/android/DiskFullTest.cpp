#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/android/DownloadFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

// A small tmpfs over a folder, in a mount namespace of this thread's own, so the host never sees it; the
// download service's thread, started afterwards, inherits the namespace.
class SmallDisk {
 public:
  explicit SmallDisk(const std::filesystem::path& folder) : folder_(folder) {
    if (::geteuid() != 0) {
      skipReason_ = "needs root for a private mount namespace with a small tmpfs";
      return;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      skipReason_ = std::string("cannot make a private mount namespace: ") + std::strerror(errno);
      return;
    }
    std::filesystem::create_directories(folder_);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
      skipReason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::string& SkipReason() const { return skipReason_; }

 private:
  std::filesystem::path folder_;
  std::string skipReason_;
  bool mounted_ = false;
};

using DiskFullTest = DownloadFixture;

TEST_F(DiskFullTest, AFullDiskFailsWithInsufficientSpaceAndDeletesTheFile) {
  const SmallDisk disk(FilesFolder());
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  Publish("a.pack", 512 * 1024);
  Start();
  const int64_t id = Enqueue("a.pack");
  const DownloadRow row = WaitForStatus(id, DownloadStatus::kFailed);
  EXPECT_EQ(row.reason, DownloadReason::kInsufficientSpace);
  EXPECT_GT(row.bytesSoFar, 0);
  EXPECT_FALSE(std::filesystem::exists(Destination()));
  manager_.reset();
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
