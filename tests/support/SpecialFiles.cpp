/*
 * Creates a FIFO or a socket node through plain system calls and throws with the system's error
 * text when one fails.
 */
#include "support/SpecialFiles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Kelvox::Testing {

void MakeFifo(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo " + path.string() + ": " + std::strerror(errno));
  }
}

void MakeSocketNode(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // Equal length is refused too, because the terminating zero copied below needs one more byte.
  if (text.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  // Taken before close(), which may overwrite errno. The check waits until after it, so the
  // descriptor is closed on failure too.
  const int error = errno;
  ::close(fd);
  if (bound != 0) throw std::runtime_error("bind " + text + ": " + std::strerror(error));
}

}  // namespace Kelvox::Testing
