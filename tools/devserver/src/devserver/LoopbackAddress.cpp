/*
 * Draws random 127.x.y.z addresses, up to 1000 times, until one can be locked through a file and
 * its ports can be bound. The returned object keeps the lock's descriptor open, which reserves the
 * address against other processes that claim this way.
 */
#include "devserver/LoopbackAddress.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include "platform/net/TcpListener.h"

namespace Kelvox::DevServer {

namespace {

bool PortsFree(const std::string& ip) {
  try {
    // Binding is the test itself. Both listeners are gone on return, leaving the ports for the
    // server.
    Platform::TcpListener auth(ip, 30001);
    Platform::TcpListener game(ip, 30003);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

LoopbackAddress LoopbackAddress::Claim() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kelvox-loopback";
  std::filesystem::create_directories(folder);
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> octet(1, 254);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string ip =
        "127." + std::to_string(octet(random)) + "." + std::to_string(octet(random)) + "." + std::to_string(octet(random));
    const std::string lockPath = (folder / (ip + ".lock")).string();
    const int fd = ::open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    // LOCK_NB makes a taken address fail at once. The lock goes with the descriptor, so a leftover
    // file doesn't block anyone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    if (PortsFree(ip)) return LoopbackAddress(ip, fd);
    ::close(fd);
  }
  throw std::runtime_error("No free loopback address could be claimed.");
}

LoopbackAddress::~LoopbackAddress() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

// The source gets -1, so its destructor doesn't close the moved descriptor.
LoopbackAddress::LoopbackAddress(LoopbackAddress&& other) noexcept
    : ip_(std::move(other.ip_)), lockFd_(std::exchange(other.lockFd_, -1)) {}

}  // namespace Kelvox::DevServer
