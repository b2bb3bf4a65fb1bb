#pragma once

#include <mutex>
#include <utility>

#include "runtime/process_mutex.h"

namespace k7z {

// A value that threads share, reachable only under its own mutex, which a fork takes. A change holds no other lock,
// and frees nothing whose release takes one.
template <class T>
class Synchronized {
 public:
  T get() const {
    const std::lock_guard lock(mutex_);
    return value_;
  }

  void set(T value) {
    update([&](T& current) { std::swap(current, value); });
  }

  template <class Change>
  auto update(Change&& change) {
    const std::lock_guard lock(mutex_);
    return change(value_);
  }

 private:
  mutable ObjectMutex mutex_;
  T value_{};
};

}  // namespace k7z
