/*
 * Passes each line, under one process-wide lock, to the live LogCapture objects and then, if echo
 * is on, to standard error. Captures register on construction and leave on destruction under that
 * same lock, so none can go away while a line is being handed to it. Each capture also locks its
 * own lines, so they can be read while other threads write.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace Kelvox::Platform {

namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogCapture*> captures;
  std::atomic<bool> echo{true};
};

// Built on first use, so logging also works while other statics are being initialised.
LogState& State() {
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "log";
}

}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::SetEchoToStderr(bool echo) { State().echo = echo; }

void Log::Write(LogLevel level, std::string_view line) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  for (LogCapture* capture : state.captures) capture->Append(level, line);
  if (state.echo) {
    // A string_view need not end in a null byte, so the length is passed too.
    std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
  }
}

LogCapture::LogCapture() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.captures.push_back(this);
}

LogCapture::~LogCapture() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  std::erase(state.captures, this);
}

void LogCapture::Append(LogLevel level, std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string{line}});
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool LogCapture::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(lines_, [&](const LogLine& line) { return line.text.find(fragment) != std::string::npos; });
}

}  // namespace Kelvox::Platform
