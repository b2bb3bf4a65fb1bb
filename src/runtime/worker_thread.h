#pragma once

#include <pthread.h>

#include <functional>
#include <optional>

namespace k7z {

// A thread with a 512 KiB stack. An exception that leaves its work ends the thread quietly.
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
  std::optional<pthread_t> thread_;
};

}  // namespace k7z
