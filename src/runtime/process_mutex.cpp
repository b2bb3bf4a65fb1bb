#include "runtime/process_mutex.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "runtime/worker_thread.h"

namespace k7z {
namespace {

// Nothing runs for them at exit, so the order of exit stays as it was, and a fork from a host's exit handler still
// finds them whole.
static_assert(std::is_trivially_destructible_v<ProcessMutex>);

constexpr int kRankCount = static_cast<int>(LockRank::kThreads) + 1;
constexpr int kFirstTakenAtFork = static_cast<int>(LockRank::kClips);

constinit std::atomic<ProcessMutex*> lastRegistered = nullptr;
constinit std::atomic<unsigned> forks = 0;
// Forks whose handlers are taking the locks or have not yet given them back in the parent.
constinit std::atomic<unsigned> forksUnderWay = 0;

// Those that this thread's fork took, from the last registered on: any registered later were not taken.
thread_local ProcessMutex* takenForFork = nullptr;
// How many locks of each rank this thread holds; its address stands for the thread.
thread_local std::array<uint8_t, kRankCount> heldRanks{};

const void* thisThread() { return &heldRanks; }

[[maybe_unused]] bool holdsRankFrom(int rank) {
  for (; rank < kRankCount; ++rank)
    if (heldRanks[rank]) return true;
  return false;
}

// Every ObjectMutex, the latest last.
constinit std::mutex objectsMutex;
constinit ObjectMutex* lastObject = nullptr;

}  // namespace

struct ForkHandlers {
  static void takeAll() {
    forksUnderWay.fetch_add(1);
    takenForFork = lastRegistered;
    for (int rank = kFirstTakenAtFork; rank < kRankCount; ++rank)
      for (ProcessMutex* mutex = takenForFork; mutex; mutex = mutex->next_)
        if (mutex->rank_ == rank && !isOwn(*mutex)) mutex->mutex_.lock();
    objectsMutex.lock();
    for (ObjectMutex* object = lastObject; object; object = object->previous_) object->mutex_.lock();
  }

  static void giveAllBack() {
    for (ObjectMutex* object = lastObject; object; object = object->previous_) object->mutex_.unlock();
    objectsMutex.unlock();
    for (ProcessMutex* mutex = std::exchange(takenForFork, nullptr); mutex; mutex = mutex->next_)
      if (mutex->rank_ >= kFirstTakenAtFork && !isOwn(*mutex)) mutex->mutex_.unlock();
  }

  static void giveAllBackInParent() {
    giveAllBack();
    forksUnderWay.fetch_sub(1);
    forksUnderWay.notify_all();
  }

  static void giveAllBackInChild() {
    forks.fetch_add(1, std::memory_order_relaxed);
    forksUnderWay.store(0);
    giveAllBack();
    // Those that guard files alone may be held by threads of the parent's.
    for (ProcessMutex* mutex = lastRegistered; mutex; mutex = mutex->next_)
      if (mutex->rank_ >= 0 && mutex->rank_ < kFirstTakenAtFork && !isOwn(*mutex)) {
        startAfresh(mutex->mutex_);
        mutex->holder_ = nullptr;
      }
    forgetParentsThreads();
  }

  // The forking thread's own pass untouched: it gives them back itself, in the parent and in the child.
  static bool isOwn(const ProcessMutex& mutex) { return mutex.holder_.load(std::memory_order_relaxed) == thisThread(); }

  // Once, at load. The C library forgets the handlers when the library is unloaded.
  ForkHandlers() { pthread_atfork(takeAll, giveAllBackInParent, giveAllBackInChild); }
};

namespace {

const ForkHandlers handlers;

}  // namespace

ProcessMutex::ProcessMutex(LockRank rank) : rank_(static_cast<int>(rank)), next_(lastRegistered) {
  // A host's thread may fork meanwhile, and take those that are registered already.
  while (!lastRegistered.compare_exchange_weak(next_, this)) {
  }
}

void ProcessMutex::lock() {
  if (rank_ < 0) return mutex_.lock();
  assert(!holdsRankFrom(rank_));
  // A fork under way goes first, so that decodes one after another cannot keep it waiting: one that waited already
  // gives the mutex up to it. A thread about to take the clip mutex holds nothing that the fork takes.
  for (;;) {
    if (rank_ == kFirstTakenAtFork)
      for (unsigned pending; (pending = forksUnderWay.load()) != 0;) forksUnderWay.wait(pending);
    mutex_.lock();
    if (rank_ != kFirstTakenAtFork || forksUnderWay.load() == 0) break;
    mutex_.unlock();
  }
  ++heldRanks[rank_];
  holder_.store(thisThread(), std::memory_order_relaxed);
}

bool ProcessMutex::try_lock() {
  if (!mutex_.try_lock()) return false;
  if (rank_ >= 0) {
    ++heldRanks[rank_];
    holder_.store(thisThread(), std::memory_order_relaxed);
  }
  return true;
}

void ProcessMutex::unlock() {
  if (rank_ >= 0) {
    holder_.store(nullptr, std::memory_order_relaxed);
    --heldRanks[rank_];
  }
  mutex_.unlock();
}

ObjectMutex::ObjectMutex() {
  const std::lock_guard lock(objectsMutex);
  previous_ = lastObject;
  if (previous_) previous_->next_ = this;
  lastObject = this;
}

ObjectMutex::~ObjectMutex() {
  const std::lock_guard lock(objectsMutex);
  (next_ ? next_->previous_ : lastObject) = previous_;
  if (previous_) previous_->next_ = next_;
}

unsigned forkCount() { return forks.load(std::memory_order_relaxed); }

}  // namespace k7z
