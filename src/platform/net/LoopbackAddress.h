#pragma once
// A loopback address of its own for one test or local run: a random 127.x.y.z other than 127.0.0.1, held with a
// lock file for as long as the object lives, so parallel tests never share one and servers on fixed ports
// (30001, 30003, …) can run side by side.

#include <initializer_list>
#include <string>

namespace Kelvox::Platform {

class LoopbackAddress {
 public:
  // An address whose `ports` can all be bound now (any port when none is named); std::runtime_error when no
  // address can be claimed.
  static LoopbackAddress Claim(std::initializer_list<int> ports = {});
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

}  // namespace Kelvox::Platform
