#pragma once
// Work handed to a worker thread, seen from the main thread: an AsyncOperation that ends with the work's result,
// or failed with the error it threw (kept, so callers can branch on its kind).

#include <exception>
#include <optional>
#include <utility>

#include "platform/core/AsyncOperation.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

template <class R>
class Task final : public AsyncOperation {
 public:
  using AsyncOperation::AsyncOperation;

  // Error(InvalidOperation) unless the task is done and did not fail.
  const R& Result() const {
    if (!IsDone() || Failed()) throw Error(ErrorKind::InvalidOperation, "The task has no result.");
    return *result_;
  }
  // What the work threw; null unless Failed().
  std::exception_ptr Exception() const { return Failed() ? exception_ : nullptr; }

  // Producer side, from the worker.
  void Succeed(R result) {
    result_.emplace(std::move(result));
    Complete();
  }
  void Fault(std::exception_ptr error, std::string reason) {
    exception_ = std::move(error);
    Fail(std::move(reason));
  }

 private:
  // Written before Complete or Fail, read only after IsDone() (whose acquire load orders the two).
  std::optional<R> result_;
  std::exception_ptr exception_;
};

}  // namespace Kelvox::Platform
