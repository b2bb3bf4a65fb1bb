#include "runtime/worker_thread.h"

#include <memory>

namespace k7z {
namespace {

using Work = std::function<void()>;

// Instrumented code needs several times the stack, and keeps its own state there.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackSize = size_t{4} << 20;
#else
constexpr size_t kStackSize = size_t{512} << 10;
#endif

void* threadMain(void* argument) {
  const std::unique_ptr<Work> work(static_cast<Work*>(argument));
  try {
    (*work)();
  } catch (...) {
    // There is no one left to tell, and the host must not be terminated.
  }
  return nullptr;
}

}  // namespace

bool WorkerThread::start(Work work) {
  if (!work || thread_) return false;
  auto owned = std::make_unique<Work>(std::move(work));

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kStackSize);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, threadMain, owned.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;

  static_cast<void>(owned.release());  // The thread owns it now.
  thread_ = thread;
  return true;
}

void WorkerThread::join() {
  if (thread_) pthread_join(*thread_, nullptr);
  thread_.reset();
}

void WorkerThread::detach() {
  if (thread_) pthread_detach(*thread_);
  thread_.reset();
}

}  // namespace k7z
