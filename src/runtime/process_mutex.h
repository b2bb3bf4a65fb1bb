// The locks that the whole process shares, and what a host's fork() does to them and to the library's threads.
//
// A host may fork at any moment, while its other threads are inside the library, and also inside the library's call
// of one of its own functions. The fork takes every ProcessMutex that guards memory first, in the order of LockRank,
// and then every ObjectMutex, and gives them back afterwards in both processes: the child finds each of them free,
// and what it guards whole. It passes over those that the forking thread holds itself, which that thread goes on to
// give back in both processes. The child has only the thread that forked, so the threads of the parent, and whatever
// waits for them, stay the parent's: the child never joins them, and starts its own on first use.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace k7z {

// The order in which a thread takes the process-wide locks: holding one, it takes only those of a later rank. Two
// locks of one rank are never held together.
enum class LockRank {
  // These guard files alone, which a fork's child shares with the parent in any case, and nothing in memory. They
  // come first because a thread may hold one while it calls a host's IoInterface, which may fork: no holder of a lock
  // that the fork takes ever waits for them. A fork neither takes nor waits for them; the child finds them free,
  // unless the thread that forked holds one, which it then gives back as in the parent.
  kSidecars,  // a sidecar being read or saved, which may load its look's .cube file
  kNewFiles,  // the creation of segment files
  // The fork takes those from here on.
  kClips,        // globalClipMutex: a synchronous decode holds it while it runs jobs on the engine
  kJobEngine,    // a run of the job engine, whose shares borrow from the buffer pool
  kLookTables,   // the caches of whole looks, whose builds take the tables below
  kLookParts,    // lattices, output tables and tone curves
  kCurveTables,  // curves tabulated for every half float
  kLuts,         // the registry of loaded .cube files
  kPixelFixes,   // the pixel fixes of each clip identifier
  kPixelMaps,    // expanded pixel maps
  kBufferPool,
  kThreads,  // the library's threads not yet joined, which are listed under ThreadSanitizer only; the last
};

// A std::mutex that a fork takes before and gives back after, when it has a rank from kClips on. One with a rank must
// be of static storage duration, since it stays registered for the life of the library; one without is an ordinary
// mutex. A thread that would take globalClipMutex while a fork is under way lets the fork go first.
class ProcessMutex {
 public:
  ProcessMutex() = default;
  explicit ProcessMutex(LockRank rank);
  ProcessMutex(const ProcessMutex&) = delete;
  ProcessMutex& operator=(const ProcessMutex&) = delete;

  void lock();
  bool try_lock();
  void unlock();

 private:
  friend struct ForkHandlers;

  std::mutex mutex_;
  int rank_ = -1;                              // -1 without a rank
  std::atomic<const void*> holder_ = nullptr;  // the thread that holds one with a rank
  ProcessMutex* next_ = nullptr;               // The one registered before.
};

// The mutex of one object that threads share, such as an open clip's kept texts. A fork takes every one that exists
// after every ProcessMutex, so the child finds the object whole. Its holder takes no other lock, and makes or destroys
// no ObjectMutex, until it gives it back.
class ObjectMutex {
 public:
  ObjectMutex();
  ~ObjectMutex();
  ObjectMutex(const ObjectMutex&) = delete;
  ObjectMutex& operator=(const ObjectMutex&) = delete;

  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  friend struct ForkHandlers;

  std::mutex mutex_;
  ObjectMutex* previous_ = nullptr;
  ObjectMutex* next_ = nullptr;
};

// How many forks lie between this process and the one that loaded the library. A thread belongs to the process in
// which the count was what it was when the thread started.
unsigned forkCount();

// Makes `object` anew in its place without destroying it: for what a fork's child found in use by the parent's
// threads, which it does not have. Destroying a condition variable would wait for those threads, and unlocking a mutex
// that one of them held is undefined.
template <class T>
void startAfresh(T& object) {
  std::construct_at(std::addressof(object));
}

}  // namespace k7z
