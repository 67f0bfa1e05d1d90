/*
 * Resolves a host name, then tries its addresses in turn with non-blocking sockets until one
 * connects, and hands that socket to a SocketStream. Each socket sits in a guard that closes it
 * when an attempt fails or throws, and lets go of it on success. One deadline spans the attempts,
 * and passing it ends the search, while another failure only moves on to the next address.
 */
#include "platform/net/TcpConnector.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "platform/core/Error.h"
#include "platform/net/SocketStream.h"

namespace Kelvox::Platform {

namespace {

struct AddressList {
  addrinfo* head = nullptr;
  ~AddressList() {
    if (head != nullptr) freeaddrinfo(head);
  }
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Gives up ownership: the -1 left behind keeps the destructor from closing a descriptor that now
  // belongs to the caller.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Starts a non-blocking connect; returns 0 once connected, an errno value on failure, -1 past the deadline.
int ConnectOne(int fd, const addrinfo& address, const Deadline& deadline, const std::atomic<bool>* cancel) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  // After an interrupted connect the kernel carries on with the attempt, so EINTR is waited out
  // like EINPROGRESS instead of calling connect again.
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  if (!SocketStream::WaitFor(fd, POLLOUT, deadline, cancel)) return -1;
  int error = 0;
  socklen_t length = sizeof error;
  // A socket also turns writable when its connect failed, so the outcome has to be read from
  // SO_ERROR, where 0 means connected.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

std::unique_ptr<ByteStream> TcpConnector::Connect(const std::string& host, int port, const ConnectOptions& options) const {
  const MonotonicClock& clock = options.clock != nullptr ? *options.clock : MonotonicClock::System();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  AddressList addresses;
  const std::string service = std::to_string(port);
  if (const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses.head); status != 0) {
    throw Error(ErrorKind::Io, gai_strerror(status));
  }

  // With 5000 ms, an address refused after 3000 ms leaves 2000 ms for the ones after it.
  const Deadline deadline(clock, options.connectTimeout);
  int lastError = ECONNREFUSED;
  for (const addrinfo* address = addresses.head; address != nullptr; address = address->ai_next) {
    FileDescriptor fd(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol));
    if (fd.Get() < 0) {
      lastError = errno;
      continue;
    }
    if (options.noDelay) {
      const int on = 1;
      ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    const int result = ConnectOne(fd.Get(), *address, deadline, options.cancel);
    if (result == 0) return std::make_unique<SocketStream>(fd.Release(), options.ioTimeout, clock, options.cancel);
    if (result < 0) throw Error(ErrorKind::Timeout, "Connecting to " + host + ":" + service + " timed out.");
    lastError = result;
  }
  throw Error(ErrorKind::Io, std::strerror(lastError));
}

const TcpConnector& TcpConnector::Default() {
  static const TcpConnector connector;
  return connector;
}

}  // namespace Kelvox::Platform
