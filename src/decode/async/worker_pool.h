#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/process_mutex.h"
#include "runtime/worker_thread.h"

namespace k7z {

// Set on the threads of every WorkerPool, and so during every completion callback.
inline thread_local bool onPoolThread = false;

enum class WhenFull { kWait, kExceedBound };

// Threads that take jobs from a bounded queue, first in, first out. Every job that is accepted is processed, in the
// process that accepted it: in a fork's child, a pool of the parent's has none of its threads, takes no jobs, and
// neither processes nor destroys those that it holds.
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
    if (forkCount_ != forkCount()) return false;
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
    forgetParentsJobs();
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

  // In a fork's child, the threads, the jobs and whatever the threads left in the lock or the condition variables are
  // the parent's. The child forgets them, and holds the pool as a stopped one of its own.
  void forgetParentsJobs() {
    if (forkCount_ == forkCount()) return;
    threads_.clear();
    threadCount_ = 0;
    // Left in place for good: destroying one could complete a task whose other parts the parent's threads hold.
    if (!queue_.empty()) static_cast<void>(std::make_unique<std::deque<Job>>(std::move(queue_)).release());
    startAfresh(mutex_);
    startAfresh(jobQueued_);
    startAfresh(jobTaken_);
    forkCount_ = forkCount();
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
  unsigned forkCount_ = forkCount();  // that of the process to which the threads belong
};

}  // namespace k7z
