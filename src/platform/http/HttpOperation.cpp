/*
 * Keeps a transfer's outcome for its caller, storing the response before Complete or Fail makes it
 * visible.
 */
#include "platform/http/HttpOperation.h"

namespace Kelvox::Platform {

const HttpResponse& HttpOperation::Response() const {
  if (!IsDone()) throw Error(ErrorKind::InvalidOperation, "The HTTP request has not ended yet.");
  return response_;
}

void HttpOperation::Finish(HttpResponse response) {
  // A later call is ignored, so the first outcome stands.
  if (IsDone()) return;
  response_ = std::move(response);
  if (response_.succeeded) {
    Complete();
  } else {
    Fail(response_.message);
  }
}

}  // namespace Kelvox::Platform
