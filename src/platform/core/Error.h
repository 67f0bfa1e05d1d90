#pragma once
// The one error type of the client: a kind that callers branch on, an English (or user-facing) message,
// and an optional cause that was wrapped.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Kelvox::Platform {

enum class ErrorKind {
  Timeout,
  Io,
  EndOfStream,
  InvalidData,
  InvalidOperation,
  Argument,
  Cancelled,
  Crypto,
  Format,
  AccessDenied,
  Connection,
  AndroidBridge,
  // A value that does not fit the type it is read into.
  Overflow,
  // JSON that a reader cannot take: malformed text, or a member of the wrong kind or range.
  Json,
};

std::string_view KindName(ErrorKind kind);

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, std::string message, std::exception_ptr inner = {});

  ErrorKind Kind() const noexcept { return kind_; }
  const std::exception_ptr& Inner() const noexcept { return inner_; }
  // The kind's name, for warnings that say what failed without the message.
  std::string_view TypeName() const noexcept { return KindName(kind_); }

 private:
  ErrorKind kind_;
  std::exception_ptr inner_;
};

// The message of the innermost cause: follows Error::Inner() and nested exceptions down to the last one.
std::string InnermostMessage(const std::exception_ptr& error);
std::string InnermostMessage(const std::exception& error);

}  // namespace Kelvox::Platform
