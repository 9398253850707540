#pragma once

#include <memory>
#include <type_traits>

#include "engine/core/object.h"

namespace airlift {

// The only way to keep a reference to a scene thing beyond the current call. Reads as
// empty once its target is destroyed ("destroyed equals null"). T may be incomplete where
// the Ref is declared; it must be complete where one is made from a pointer.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : _life(other._life), _target(other._target) {}

  void Reset(T* target = nullptr) {
    _target = target;
    if (target) {
      _life = static_cast<const Object*>(target)->LifetimeToken();
    } else {
      _life.reset();
    }
  }

  T* Get() const { return _life.expired() ? nullptr : _target; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  // Equal when both name the same live target, or both are empty.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
  }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* other) const { return Get() == other; }

 private:
  template <class U>
  friend class Ref;
  std::weak_ptr<const Object::Lifetime> _life;
  T* _target = nullptr;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& from) {
  return Ref<T>(dynamic_cast<T*>(from.Get()));
}

}  // namespace airlift
