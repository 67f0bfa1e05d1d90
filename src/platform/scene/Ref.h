#pragma once
// Weak handles to scene objects, components and UI elements. A Ref reads null once its target is gone (for scene
// objects: from the end of the frame of Destroy), so state kept across frames never dangles.

#include <memory>
#include <type_traits>

namespace Kelvox::Platform {

// Base of anything a Ref may point at. The shared anchor is made on the first Ref, so targets nobody refers to
// cost no allocation.
class RefTarget {
 public:
  RefTarget() = default;
  RefTarget(const RefTarget&) = delete;
  RefTarget& operator=(const RefTarget&) = delete;

 protected:
  ~RefTarget() { ExpireRefs(); }
  // Every Ref to this target reads null from now on.
  void ExpireRefs() {
    if (anchor_) anchor_->alive = false;
  }

 private:
  template <class>
  friend class Ref;
  struct Anchor {
    bool alive = true;
  };
  const std::shared_ptr<Anchor>& AnchorForRef() const {
    if (!anchor_) anchor_ = std::make_shared<Anchor>();
    return anchor_;
  }
  mutable std::shared_ptr<Anchor> anchor_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: a null Ref reads like a null pointer
  Ref(T* target) {        // NOLINT: taking a Ref of a pointer is the common case
    if (target == nullptr) return;
    target_ = target;
    anchor_ = static_cast<const RefTarget*>(target)->AnchorForRef();
  }
  Ref(T& target) : Ref(&target) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : target_(other.target_), anchor_(other.anchor_) {}  // NOLINT

  T* Get() const { return anchor_ && anchor_->alive ? target_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    target_ = nullptr;
    anchor_.reset();
  }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  template <class>
  friend class Ref;
  T* target_ = nullptr;
  std::shared_ptr<RefTarget::Anchor> anchor_;
};

}  // namespace Kelvox::Platform
