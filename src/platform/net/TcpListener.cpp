/*
 * Binds and listens on an IPv4 address, then hands out accepted connections as SocketStreams that
 * own their descriptors. The listening socket is non-blocking, so Accept tries first and sleeps
 * only in WaitFor when nothing is queued. The constructor leaves either a listening socket or an
 * exception, and after Close, Accept returns null at once.
 */
#include "platform/net/TcpListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/Error.h"
#include "platform/core/MonotonicClock.h"
#include "platform/net/SocketStream.h"

namespace Kelvox::Platform {

TcpListener::TcpListener(const std::string& ip, int port, int backlog) : ip_(ip) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
    throw Error(ErrorKind::Argument, "Not an IPv4 address: " + ip);
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw Error(ErrorKind::Io, std::strerror(errno));
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, backlog) != 0) {
    // Close may change errno, so it is saved first; the explicit Close is needed because no
    // destructor runs for an object whose constructor throws.
    const int error = errno;
    Close();
    throw Error(ErrorKind::Io, std::string(std::strerror(error)) + " (" + ip + ":" + std::to_string(port) + ")");
  }
  // Reads back the bound address, so that port 0 yields the number the kernel picked.
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

TcpListener::~TcpListener() { Close(); }

std::unique_ptr<ByteStream> TcpListener::Accept(std::chrono::milliseconds wait, std::chrono::milliseconds ioTimeout) {
  if (fd_ < 0) return nullptr;
  const MonotonicClock& clock = MonotonicClock::System();
  const Deadline deadline(clock, wait);
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return std::make_unique<SocketStream>(fd, ioTimeout, clock);
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw Error(ErrorKind::Io, std::strerror(errno));
    if (!SocketStream::WaitFor(fd_, POLLIN, deadline, nullptr)) return nullptr;
  }
}

void TcpListener::Close() {
  if (fd_ >= 0) ::close(fd_);
  // The -1 makes a second Close, such as the destructor's, do nothing.
  fd_ = -1;
}

}  // namespace Kelvox::Platform
