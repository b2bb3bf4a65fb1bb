#pragma once

#include <hwy/cache_control.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace k7z::j2k {

// One phase of a decode: numbered items that any number of slices take from the front. One slice alone can do them
// all, and a slice only ever waits for items that another is working on.
class WorkList {
 public:
  // Before any slice takes items.
  void setCount(size_t count) {
    count_ = unfinished_ = count;
    state_ = count > 0 ? kRunning : kDone;
  }

  // Calls work(item) until none is left. The slice that finishes the last item also calls conclude(). If either
  // throws, the list has failed.
  template <class Work, class Conclude>
  void take(Work&& work, Conclude&& conclude) {
    try {
      for (size_t item; state_ == kRunning && (item = next_++) < count_;) {
        work(item);
        if (--unfinished_ > 0) continue;
        conclude();
        end(kDone);
      }
    } catch (...) {
      end(kFailed);
      throw;
    }
  }

  // After take(): waits for the items that others took. False if the list failed.
  bool wait() const {
    // Items are short, and falling asleep and waking takes about as long as one.
    const auto patience = std::chrono::steady_clock::now() + kSpinTime;
    while (state_ == kRunning && std::chrono::steady_clock::now() < patience) hwy::Pause();
    state_.wait(kRunning);
    return state_ == kDone;
  }

 private:
  enum State { kRunning, kDone, kFailed };
  static constexpr std::chrono::microseconds kSpinTime{400};

  void end(State state) {
    state_ = state;
    state_.notify_all();
  }

  size_t count_ = 0;
  std::atomic<size_t> next_ = 0;
  std::atomic<size_t> unfinished_ = 0;
  std::atomic<State> state_ = kRunning;
};

}  // namespace k7z::j2k
