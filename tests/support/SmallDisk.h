#pragma once
// A 64 KiB tmpfs over a folder, in a mount namespace of the calling thread's own, so the host never sees it;
// threads started afterwards (a download service, a hash worker) inherit the namespace. Without root, or where
// namespaces are not allowed, nothing is mounted and SkipReason says why.

#include <filesystem>
#include <string>

namespace Kelvox::Testing {

class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path folder);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty when the disk is mounted.
  const std::string& SkipReason() const { return skipReason_; }

 private:
  std::filesystem::path folder_;
  std::string skipReason_;
  bool mounted_ = false;
};

}  // namespace Kelvox::Testing
