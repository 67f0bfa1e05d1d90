#pragma once
// An input field refused before anything is sent: an argument error whose message is the user-facing text, with
// the name of the refused field kept apart so that callers can point at it without parsing the message.

#include <string>
#include <utility>

#include "platform/core/Error.h"

namespace Kelvox::Network {

class FieldError : public Platform::Error {
 public:
  FieldError(std::string field, std::string message)
      : Error(Platform::ErrorKind::Argument, std::move(message)), field_(std::move(field)) {}

  const std::string& Field() const noexcept { return field_; }

 private:
  std::string field_;
};

}  // namespace Kelvox::Network
