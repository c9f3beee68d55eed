#pragma once

#include <memory>
#include <utility>

#include "framework/exceptions.h"

namespace fw {

// A reference-counted handle to a framework object that may be Nil. It is a std::shared_ptr in
// every respect but one: a call through Nil raises NilObjectException instead of crashing, as the
// program relies on.
template <class T>
class Ref : public std::shared_ptr<T> {
 public:
  using std::shared_ptr<T>::shared_ptr;
  Ref() = default;
  Ref(std::shared_ptr<T> pointer) : std::shared_ptr<T>(std::move(pointer)) {}  // NOLINT: implicit by design

  T* operator->() const {
    if (!this->get()) throw NilObjectException();
    return this->get();
  }
  T& operator*() const { return *operator->(); }
};

template <class T, class... Args>
Ref<T> New(Args&&... args) {
  return Ref<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

// The framework's cast test: Nil stays Nil, an object of another class raises IllegalCastException.
template <class To, class From>
Ref<To> Cast(const std::shared_ptr<From>& object) {
  if (!object) return Ref<To>();
  auto cast = std::dynamic_pointer_cast<To>(object);
  if (!cast) throw IllegalCastException();
  return Ref<To>(std::move(cast));
}

}  // namespace fw
