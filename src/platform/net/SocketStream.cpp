/*
 * Gives a non-blocking socket blocking behaviour with a time-out and a cancel flag. Reads and
 * writes try the system call first, enter WaitFor only when it would block, and then try again, so
 * data that is already there costs no poll. One deadline covers all the waits of a call, and a
 * cancel is noticed only while waiting. Close may be called repeatedly; after it, reads and writes
 * throw.
 */
#include "platform/net/SocketStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

[[noreturn]] void ThrowSystem(int error) { throw Error(ErrorKind::Io, std::strerror(error)); }

void ThrowIfCancelled(const std::atomic<bool>* cancel) {
  if (cancel != nullptr && cancel->load()) throw Error(ErrorKind::Cancelled, "The connection was cancelled.");
}

}  // namespace

SocketStream::SocketStream(int fd, std::chrono::milliseconds ioTimeout, const MonotonicClock& clock,
                           const std::atomic<bool>* cancel)
    : fd_(fd), ioTimeout_(ioTimeout), clock_(&clock), cancel_(cancel) {
  // Non-blocking mode makes recv and send return at once and leaves the waiting to WaitFor, which
  // watches the deadline and the cancel flag.
  const int flags = fcntl(fd_, F_GETFL, 0);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

SocketStream::~SocketStream() { Close(); }

bool SocketStream::WaitFor(int fd, short events, const Deadline& deadline, const std::atomic<bool>* cancel) {
  for (;;) {
    ThrowIfCancelled(cancel);
    if (deadline.Expired()) return false;
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.Remaining());
    // Waiting in slices bounds how long a cancel goes unseen. The floor of 1 ms keeps a remainder
    // such as 0.4 ms, which truncates to 0, from turning the loop into a busy spin.
    const auto slice = std::clamp(remaining, std::chrono::milliseconds(1), PollSlice);
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) ThrowSystem(errno);
  }
}

size_t SocketStream::ReadSome(std::span<uint8_t> out) { return ReadWithin(out, Deadline(*clock_, ioTimeout_)); }

size_t SocketStream::ReadSomeUntil(std::span<uint8_t> out, const Deadline& limit) {
  const Deadline own(*clock_, ioTimeout_);
  // The deadline with less time left wins: a limit 2 s away cuts a 5 s time-out short, but one 9 s
  // away does not stretch it.
  return ReadWithin(out, limit.Remaining() < own.Remaining() ? limit : own);
}

size_t SocketStream::ReadWithin(std::span<uint8_t> out, const Deadline& deadline) {
  if (fd_ < 0) throw Error(ErrorKind::Io, "The connection is closed.");
  if (out.empty()) return 0;
  for (;;) {
    const ssize_t got = ::recv(fd_, out.data(), out.size(), 0);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowSystem(errno);
    if (!WaitFor(fd_, POLLIN, deadline, cancel_)) {
      throw Error(ErrorKind::Io, "Reading from the connection timed out.");
    }
  }
}

void SocketStream::WriteAll(std::span<const uint8_t> bytes) {
  if (fd_ < 0) throw Error(ErrorKind::Io, "The connection is closed.");
  const Deadline deadline(*clock_, ioTimeout_);
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a peer that has gone away is an error here, not a SIGPIPE that ends the process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      // send may take only part of the bytes: with 10 left and 4 sent, the loop goes on with the
      // last 6.
      bytes = bytes.subspan(static_cast<size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowSystem(errno);
    if (!WaitFor(fd_, POLLOUT, deadline, cancel_)) {
      throw Error(ErrorKind::Io, "Writing to the connection timed out.");
    }
  }
}

bool SocketStream::PollReadable(std::chrono::milliseconds wait) {
  // A closed stream counts as readable so that the caller goes on to a read, which raises the
  // error.
  if (fd_ < 0) return true;
  pollfd entry{fd_, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;
  }
}

void SocketStream::Close() {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace Kelvox::Platform
