#pragma once
// The process log: every diagnostic line goes through here. Thread-safe. Tests read it through LogCapture.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvox::Platform {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

struct Log {
  static void Info(std::string_view line);
  static void Warning(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogLevel level, std::string_view line);
  // Lines go to standard error unless silenced (programs that print their own transcript silence it).
  static void SetEchoToStderr(bool echo);
};

// While alive, records every line written by any thread (and still echoes them as configured).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  bool Contains(std::string_view fragment) const;

 private:
  friend struct Log;
  void Append(LogLevel level, std::string_view line);
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace Kelvox::Platform
