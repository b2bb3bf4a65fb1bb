#pragma once

#include <pthread.h>

#include <functional>
#include <optional>

namespace k7z {

// A thread with a 512 KiB stack. An exception that leaves its work ends the thread quietly. In a fork's child, one that
// the parent started is only forgotten: the child does not have it.
class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(WorkerThread&& other) noexcept { thread_.swap(other.thread_); }
  WorkerThread& operator=(WorkerThread&&) = delete;
  ~WorkerThread() { join(); }

  // False if there is no work, a thread is running already, or the system has none to give.
  [[nodiscard]] bool start(std::function<void()> work);
  // Both do nothing without a thread.
  void join();
  void detach();

 private:
  struct Started {
    pthread_t thread;
    unsigned forkCount;  // of the process that started it
  };
  std::optional<Started> thread_;
};

// For the fork handler, in the child: lets go of what refers to the parent's threads, which the child does not have.
void forgetParentsThreads();

}  // namespace k7z
