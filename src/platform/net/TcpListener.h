#pragma once
// A listening TCP socket on one address and port, for the local servers and tests.

#include <chrono>
#include <memory>
#include <string>

#include "platform/net/ByteStream.h"

namespace Kelvox::Platform {

class TcpListener {
 public:
  // Binds `ip`:`port` (0 = any free port) with address reuse; a failure is Error(Io).
  TcpListener(const std::string& ip, int port, int backlog = 64);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int Port() const { return port_; }
  const std::string& Ip() const { return ip_; }
  // The next connection, or null when none arrived within `wait`. Accepted streams time out after `ioTimeout`.
  std::unique_ptr<ByteStream> Accept(std::chrono::milliseconds wait,
                                     std::chrono::milliseconds ioTimeout = std::chrono::milliseconds(10000));
  void Close();

 private:
  int fd_ = -1;
  std::string ip_;
  int port_ = 0;
};

}  // namespace Kelvox::Platform
