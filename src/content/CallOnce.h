#pragma once
// A completion callback that runs at most once, whichever path of a routine reaches it first, so that every
// routine of content delivery ends exactly once however it ends.

#include <functional>
#include <utility>

namespace Kelvox::Network {

template <class... A>
class CallOnce {
 public:
  explicit CallOnce(std::function<void(A...)> callback) : callback_(std::move(callback)) {}

  // The arguments are forwarded, so the callback's parameters are made only when it runs (a path that finds the
  // callback spent builds nothing).
  template <class... B>
  void operator()(B&&... arguments) {
    if (called_) return;
    called_ = true;
    if (callback_) callback_(std::forward<B>(arguments)...);
  }
  // The routine ended another way (by handing over to another callback): nothing may follow.
  void Spend() { called_ = true; }
  bool Called() const { return called_; }

 private:
  std::function<void(A...)> callback_;
  bool called_ = false;
};

}  // namespace Kelvox::Network
