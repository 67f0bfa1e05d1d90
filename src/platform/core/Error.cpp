/*
 * Names error kinds and digs the root message out of wrapped errors. The two InnermostMessage
 * overloads call each other: one finds the cause of an exception, the other rethrows that cause to
 * reach its type, until no cause is left.
 */
#include "platform/core/Error.h"

#include <array>

namespace Kelvox::Platform {

std::string_view KindName(ErrorKind kind) {
  // Indexed by the enum's value, so the names must keep the order of ErrorKind; a new kind needs
  // its name at the same place.
  static constexpr std::array<std::string_view, 14> names{
      "Timeout", "Io", "EndOfStream", "InvalidData", "InvalidOperation", "Argument", "Cancelled", "Crypto", "Format",
      "AccessDenied", "Connection", "AndroidBridge", "Overflow", "Json",
  };
  const auto index = static_cast<size_t>(kind);
  return index < names.size() ? names[index] : std::string_view{"Unknown"};
}

Error::Error(ErrorKind kind, std::string message, std::exception_ptr inner)
    : std::runtime_error(std::move(message)), kind_(kind), inner_(std::move(inner)) {}

namespace {

std::exception_ptr InnerOf(const std::exception& error) {
  // An Error without a cause falls through to the next check, as it may still have been thrown
  // with a nested exception.
  if (const auto* own = dynamic_cast<const Error*>(&error); own != nullptr && own->Inner()) return own->Inner();
  if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error); nested != nullptr) {
    return nested->nested_ptr();
  }
  return {};
}

}  // namespace

std::string InnermostMessage(const std::exception& error) {
  const std::exception_ptr inner = InnerOf(error);
  return inner ? InnermostMessage(inner) : std::string{error.what()};
}

std::string InnermostMessage(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return InnermostMessage(caught);
  } catch (...) {
    // Reached for a thrown value that does not derive from std::exception and so carries no
    // message.
    return "Unknown error.";
  }
}

}  // namespace Kelvox::Platform
