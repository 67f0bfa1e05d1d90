#pragma once
// Opens TCP connections. The default connector uses POSIX sockets; tests may substitute their own.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/core/MonotonicClock.h"
#include "platform/net/ByteStream.h"

namespace Kelvox::Platform {

struct ConnectOptions {
  std::chrono::milliseconds connectTimeout{5000};
  // Limit of each single read or write on the connected stream.
  std::chrono::milliseconds ioTimeout{5000};
  bool noDelay = true;
  // The clock that deadlines read; the system clock when null.
  const MonotonicClock* clock = nullptr;
  // When set and true, every wait ends with Error(Cancelled) at its next slice.
  const std::atomic<bool>* cancel = nullptr;
};

class TcpConnector {
 public:
  virtual ~TcpConnector() = default;
  // Connects to `host`:`port`, trying each resolved address within one deadline.
  // Past the deadline: Error(Timeout). Refused or unreachable: Error(Io) with the system's text.
  // Name resolution runs before the deadline starts.
  virtual std::unique_ptr<ByteStream> Connect(const std::string& host, int port, const ConnectOptions& options) const;

  static const TcpConnector& Default();
};

}  // namespace Kelvox::Platform
