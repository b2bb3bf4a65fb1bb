#include "runtime/worker_thread.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/process_mutex.h"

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

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer as g++ 12 has it counts the threads of a fork's parent as running in the child, and stops the child
// when the C library hands a new thread the stack, and so the handle, of one of them. Detaching them in the child
// before it can start a thread tells it that they are gone; the C library has already let go of them.
ProcessMutex joinableMutex(LockRank::kThreads);
std::vector<pthread_t> joinable;

void noteStarted(pthread_t thread) {
  const std::lock_guard lock(joinableMutex);
  joinable.push_back(thread);
}

void noteEnded(pthread_t thread) {
  const std::lock_guard lock(joinableMutex);
  std::erase(joinable, thread);
}
#else
void noteStarted(pthread_t) {}
void noteEnded(pthread_t) {}
#endif

}  // namespace

void forgetParentsThreads() {
#if defined(__SANITIZE_THREAD__)
  for (const pthread_t thread : joinable) pthread_detach(thread);
  joinable.clear();
#endif
}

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
  thread_ = {thread, forkCount()};
  noteStarted(thread);
  return true;
}

void WorkerThread::join() {
  if (thread_ && thread_->forkCount == forkCount()) {
    pthread_join(thread_->thread, nullptr);
    noteEnded(thread_->thread);
  }
  thread_.reset();
}

void WorkerThread::detach() {
  if (thread_ && thread_->forkCount == forkCount()) {
    pthread_detach(thread_->thread);
    noteEnded(thread_->thread);
  }
  thread_.reset();
}

}  // namespace k7z
