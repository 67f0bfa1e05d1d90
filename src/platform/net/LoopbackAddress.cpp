/*
 * Draws random 127.x.y.z addresses until it finds one whose lock file can be locked and whose
 * ports pass the listener probe, then keeps the lock's descriptor open in the returned object. The
 * lock keeps other claimants off the address; the probe catches programs that take no lock.
 * Closing the descriptor in the destructor releases the claim, while the lock file itself stays on
 * disk.
 */
#include "platform/net/LoopbackAddress.h"

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/net/TcpListener.h"

namespace Kelvox::Platform {

namespace {

constexpr int Attempts = 1000;
constexpr int LowestOctet = 1;
constexpr int HighestOctet = 254;

bool Bindable(const std::string& ip, std::initializer_list<int> ports) {
  try {
    std::vector<std::unique_ptr<TcpListener>> probes;
    if (ports.size() == 0) probes.push_back(std::make_unique<TcpListener>(ip, 0));
    for (const int port : ports) probes.push_back(std::make_unique<TcpListener>(ip, port));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

LoopbackAddress LoopbackAddress::Claim(std::initializer_list<int> ports) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kelvox-loopback";
  std::filesystem::create_directories(folder);
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> octet(LowestOctet, HighestOctet);
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    const std::string ip =
        "127." + std::to_string(octet(random)) + "." + std::to_string(octet(random)) + "." + std::to_string(octet(random));
    const std::string lockPath = (folder / (ip + ".lock")).string();
    const int fd = ::open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    // An flock lock belongs to the open file description, so a second claim in the same process is
    // refused too. LOCK_NB lets the loop try another address instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && Bindable(ip, ports)) return LoopbackAddress(ip, fd);
    ::close(fd);
  }
  throw std::runtime_error("No free loopback address could be claimed.");
}

LoopbackAddress::~LoopbackAddress() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

LoopbackAddress::LoopbackAddress(LoopbackAddress&& other) noexcept
    : ip_(std::move(other.ip_)), lockFd_(std::exchange(other.lockFd_, -1)) {}

}  // namespace Kelvox::Platform
