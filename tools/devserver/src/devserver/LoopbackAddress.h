#pragma once
// A loopback address of its own for one test or run: a random 127.x.y.z other than 127.0.0.1, held with a lock
// file so that parallel tests never share one, and so fixed ports (30001, 30003) can run side by side.

#include <string>

namespace Kelvox::DevServer {

class LoopbackAddress {
 public:
  static LoopbackAddress Claim();
  ~LoopbackAddress();
  LoopbackAddress(LoopbackAddress&& other) noexcept;
  LoopbackAddress& operator=(LoopbackAddress&&) = delete;
  LoopbackAddress(const LoopbackAddress&) = delete;

  const std::string& Ip() const { return ip_; }

 private:
  LoopbackAddress(std::string ip, int lockFd) : ip_(std::move(ip)), lockFd_(lockFd) {}
  std::string ip_;
  int lockFd_ = -1;
};

}  // namespace Kelvox::DevServer
