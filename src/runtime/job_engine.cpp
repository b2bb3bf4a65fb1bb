#include "runtime/job_engine.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "runtime/platform.h"
#include "runtime/process_mutex.h"
#include "runtime/worker_thread.h"

namespace k7z {
namespace {

thread_local bool insideShare = false;

bool runShare(ParallelJob& job, unsigned worker, unsigned workerCount) {
  const bool nested = insideShare;
  insideShare = true;
  bool completed = true;
  try {
    job.run(worker, workerCount);
  } catch (...) {
    completed = false;
  }
  insideShare = nested;
  return completed;
}

ProcessMutex turnMutex(LockRank::kJobEngine);  // Held for a whole run or resize.

// Shares go to whichever thread asks first, the caller included, so a run never waits for a thread to wake up.
class ThreadGroup {
 public:
  static ThreadGroup& instance() {
    static ThreadGroup group;
    return group;
  }

  ThreadGroup() { start(wantedSize_); }
  ~ThreadGroup() { resize(1); }

  unsigned size() {
    if (forkCount_ != forkCount()) {
      const std::lock_guard turn(turnMutex);
      startAfreshIfForked();
    }
    return size_;
  }

  void resize(unsigned count) {
    const std::lock_guard turn(turnMutex);
    forgetParentsThreads();
    stop();
    wantedSize_ = count;
    start(count);
  }

  bool run(ParallelJob& job) {
    const std::lock_guard turn(turnMutex);
    startAfreshIfForked();
    std::unique_lock lock(mutex_);
    job_ = &job;
    unclaimed_ = unfinished_ = size_;
    succeeded_ = true;
    workReady_.notify_all();
    runUnclaimedShares(lock);
    workDone_.wait(lock, [this] { return unfinished_ == 0; });
    return succeeded_;
  }

 private:
  // A thread that the system refuses only makes the group smaller.
  void start(unsigned count) {
    threads_.reserve(count - 1);
    while (threads_.size() + 1 < count) {
      WorkerThread thread;
      if (!thread.start([this] { serve(); })) break;
      threads_.push_back(std::move(thread));
    }
    size_ = static_cast<unsigned>(threads_.size()) + 1;
  }

  void stop() {
    setStopping(true);
    threads_.clear();
    setStopping(false);
  }

  // With the turn held. A fork takes the turn too, so no run is under way in a fork's child; but the threads that wait
  // for one are the parent's. The child forgets them, and the lock and condition variables that they used.
  bool forgetParentsThreads() {
    if (forkCount_ == forkCount()) return false;
    threads_.clear();
    startAfresh(mutex_);
    startAfresh(workReady_);
    startAfresh(workDone_);
    size_ = 1;
    forkCount_ = forkCount();
    return true;
  }

  void startAfreshIfForked() {
    if (forgetParentsThreads()) start(wantedSize_);
  }

  void setStopping(bool stopping) {
    const std::lock_guard lock(mutex_);
    stopping_ = stopping;
    workReady_.notify_all();
  }

  void serve() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      workReady_.wait(lock, [this] { return stopping_ || unclaimed_ > 0; });
      runUnclaimedShares(lock);
    }
  }

  void runUnclaimedShares(std::unique_lock<std::mutex>& lock) {
    while (unclaimed_ > 0) {
      const unsigned worker = size_ - unclaimed_--;
      lock.unlock();
      const bool completed = runShare(*job_, worker, size_);
      lock.lock();
      succeeded_ &= completed;
      if (--unfinished_ == 0) workDone_.notify_one();
    }
  }

  std::vector<WorkerThread> threads_;
  unsigned wantedSize_ = processorCount();
  std::atomic<unsigned> forkCount_ = forkCount();  // that of the process to which the threads belong
  std::atomic<unsigned> size_ = 1;

  std::mutex mutex_;  // Guards all below.
  std::condition_variable workReady_;
  std::condition_variable workDone_;
  ParallelJob* job_ = nullptr;
  unsigned unclaimed_ = 0;
  unsigned unfinished_ = 0;
  bool succeeded_ = true;
  bool stopping_ = false;
};

}  // namespace

unsigned JobEngine::threadCount() { return ThreadGroup::instance().size(); }

void JobEngine::setThreadCount(unsigned count) { ThreadGroup::instance().resize(count ? count : processorCount()); }

bool JobEngine::run(ParallelJob& job) {
  if (!insideShare) return ThreadGroup::instance().run(job);
  bool succeeded = true;
  const unsigned workerCount = threadCount();
  for (unsigned worker = 0; worker < workerCount; ++worker) succeeded &= runShare(job, worker, workerCount);
  return succeeded;
}

}  // namespace k7z
