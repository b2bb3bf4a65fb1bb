#include "runtime/process_mutex.h"

#include <pthread.h>

#include <atomic>
#include <type_traits>
#include <utility>

#include "runtime/worker_thread.h"

namespace k7z {
namespace {

// Nothing runs for them at exit, so the order of exit stays as it was, and a fork from a host's exit handler still
// finds them whole.
static_assert(std::is_trivially_destructible_v<ProcessMutex>);

constinit std::atomic<ProcessMutex*> lastRegistered = nullptr;
constinit std::atomic<unsigned> forks = 0;

// Those that this thread's fork took, from the last registered on: any registered later were not taken.
thread_local ProcessMutex* takenForFork = nullptr;

}  // namespace

struct ForkHandlers {
  static void takeAll() {
    takenForFork = lastRegistered;
    for (int rank = 0; rank <= static_cast<int>(LockRank::kThreads); ++rank)
      for (ProcessMutex* mutex = takenForFork; mutex; mutex = mutex->next_)
        if (static_cast<int>(mutex->rank_) == rank) mutex->lock();
  }

  static void giveAllBack() {
    for (ProcessMutex* mutex = std::exchange(takenForFork, nullptr); mutex; mutex = mutex->next_) mutex->unlock();
  }

  static void giveAllBackInChild() {
    forks.fetch_add(1, std::memory_order_relaxed);
    giveAllBack();
    forgetParentsThreads();
  }

  // Once, at load. The C library forgets the handlers when the library is unloaded.
  ForkHandlers() { pthread_atfork(takeAll, giveAllBack, giveAllBackInChild); }
};

namespace {

const ForkHandlers handlers;

}  // namespace

ProcessMutex::ProcessMutex(LockRank rank) : rank_(rank), next_(lastRegistered) {
  // A host's thread may fork meanwhile, and take those that are registered already.
  while (!lastRegistered.compare_exchange_weak(next_, this)) {
  }
}

unsigned forkCount() { return forks.load(std::memory_order_relaxed); }

}  // namespace k7z
