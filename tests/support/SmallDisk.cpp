/*
 * Gives the calling thread a mount namespace and puts a tiny tmpfs in it; the first step that
 * fails records a reason and ends the set-up.
 */
#include "support/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Kelvox::Testing {

SmallDisk::SmallDisk(std::filesystem::path folder) : folder_(std::move(folder)) {
  if (::geteuid() != 0) {
    skipReason_ = "needs root for a private mount namespace with a small tmpfs";
    return;
  }
  // Without MS_PRIVATE on the whole tree, a shared mount could pass the tmpfs on to the host's
  // namespace.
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

SmallDisk::~SmallDisk() {
  // MNT_DETACH unmounts even while files there are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace Kelvox::Testing
