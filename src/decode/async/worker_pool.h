#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/worker_thread.h"

namespace k7z {

// Set on the threads of every WorkerPool, and so during every completion callback.
inline thread_local bool onPoolThread = false;

enum class WhenFull { kWait, kExceedBound };

// Threads that take jobs from a bounded queue, first in, first out. Every job that is accepted is processed.
template <class Job>
class WorkerPool {
 public:
  // The queue holds `queueDepth` + 3 jobs. `process` runs, and a job is destroyed, with no lock held; what it throws
  // is dropped. The system may grant fewer threads than asked for, or none.
  WorkerPool(size_t threadCount, size_t queueDepth, std::function<void(Job)> process)
      : bound_(queueDepth + 3), process_(std::move(process)) {
    try {
      while (threads_.size() < threadCount && threads_.emplace_back().start([this] { workerLoop(); })) ++threadCount_;
    } catch (const std::bad_alloc&) {
      // It makes do with the threads that it has.
    }
  }

  ~WorkerPool() { stop(); }

  size_t threadCount() const { return threadCount_; }

  size_t waitingCount() {
    const std::lock_guard lock(mutex_);
    return queue_.size();
  }

  // False if the pool has no threads or is stopping.
  [[nodiscard]] bool push(Job job, WhenFull whenFull) {
    std::unique_lock lock(mutex_);
    if (whenFull == WhenFull::kWait) jobTaken_.wait(lock, [this] { return queue_.size() < bound_; });
    if (stopping_ || threadCount_ == 0) return false;
    queue_.push_back(std::move(job));
    // Under the lock, as the pool may be destroyed as soon as the job is done.
    jobQueued_.notify_one();
    return true;
  }

  // Refuses further jobs, finishes those queued and joins the threads. Not from one of those threads.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    jobQueued_.notify_all();
    threads_.clear();
  }

 private:
  void workerLoop() {
    onPoolThread = true;
    while (std::optional<Job> job = take()) {
      try {
        process_(std::move(*job));
      } catch (...) {
        // The jobs behind this one still need the thread.
      }
    }
  }

  std::optional<Job> take() {
    std::unique_lock lock(mutex_);
    jobQueued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    std::optional<Job> job = std::move(queue_.front());
    queue_.pop_front();
    if (queue_.size() < bound_) jobTaken_.notify_one();
    return job;
  }

  const size_t bound_;
  const std::function<void(Job)> process_;
  std::mutex mutex_;
  std::condition_variable jobQueued_;
  std::condition_variable jobTaken_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  size_t threadCount_ = 0;
  std::vector<WorkerThread> threads_;
};

}  // namespace k7z
