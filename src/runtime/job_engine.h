#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace k7z {

class ParallelJob {
 public:
  virtual ~ParallelJob() = default;
  // One worker's share. Shares may run one after another, so none may wait for one that has not started.
  virtual void run(unsigned worker, unsigned workerCount) = 0;
};

// The process-wide threads behind every synchronous decode: one for each processor, the caller included.
// Any thread may start a run. Runs take turns; one started from inside a share runs on that share's thread.
class JobEngine {
 public:
  static unsigned threadCount();
  // For tests and benchmarks, between decodes. 0 restores the default.
  static void setThreadCount(unsigned count);

  // Runs the share of each worker 0..threadCount() - 1 once, and waits for all. False if one of them threw.
  static bool run(ParallelJob& job);
};

// Calls work(item) or work(item, worker) for each item in 0..count - 1, handed out in order from a shared counter.
// No two calls at a time have the same `worker`, which is below JobEngine::threadCount(): it can index scratch memory.
// `work` answers bool or nothing. After a call answers false or throws, no more are started and the result is false.
template <class Work>
[[nodiscard]] bool parallelFor(size_t count, Work&& work) {
  struct Items final : ParallelJob {
    Items(size_t itemCount, Work& itemWork) : count(itemCount), work(itemWork) {}

    void run(unsigned worker, unsigned) override {
      try {
        for (size_t item; !failed && (item = next++) < count;)
          if (!call(item, worker)) failed = true;
      } catch (...) {
        failed = true;
      }
    }

    bool call(size_t item, unsigned worker) {
      const auto invoke = [&] {
        if constexpr (std::is_invocable_v<Work&, size_t, unsigned>) {
          return work(item, worker);
        } else {
          return work(item);
        }
      };
      if constexpr (std::is_void_v<decltype(invoke())>) {
        invoke();
        return true;
      } else {
        return invoke();
      }
    }

    const size_t count;
    Work& work;
    std::atomic<size_t> next = 0;
    std::atomic<bool> failed = false;
  } items(count, work);

  if (count > 1) {
    JobEngine::run(items);
  } else {
    items.run(0, 1);
  }
  return !items.failed;
}

// Rows first..end - 1.
struct RowRange {
  size_t first = 0;
  size_t end = 0;
};

// Cuts `rows` into bands of `bandHeight` and calls work(RowRange) or work(RowRange, worker) as parallelFor does.
// The bands do not depend on the thread count.
template <class Work>
[[nodiscard]] bool splitRows(size_t rows, size_t bandHeight, Work&& work) {
  return parallelFor((rows + bandHeight - 1) / bandHeight, [&](size_t index, [[maybe_unused]] unsigned worker) {
    const RowRange band{index * bandHeight, std::min(rows, (index + 1) * bandHeight)};
    if constexpr (std::is_invocable_v<Work&, RowRange, unsigned>) {
      return work(band, worker);
    } else {
      return work(band);
    }
  });
}

}  // namespace k7z
