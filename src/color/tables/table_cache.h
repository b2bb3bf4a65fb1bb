// Keeps recently built tables, since a clip is mostly decoded frame after frame with one look.
#pragma once

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "runtime/process_mutex.h"

namespace k7z {

// Hands out immutable blocks by key. Beyond `capacity` it drops the least recently used blocks that nobody holds.
// A build runs under the cache's mutex, so a look is built once however many threads ask for it; a builder may use
// caches of a later rank.
template <typename Key, typename Block, typename Equal = std::equal_to<Key>>
class ProcessingTableCache {
 public:
  // One that the process shares, of static storage duration.
  ProcessingTableCache(size_t capacity, LockRank rank) : capacity_(capacity), mutex_(rank) {}
  explicit ProcessingTableCache(size_t capacity) : capacity_(capacity) {}

  // On a miss, calls `build(key)` for a std::shared_ptr to the block. A build that answers null or throws leaves the
  // cache as it was.
  template <typename Build>
  std::shared_ptr<const Block> acquire(const Key& key, Build&& build) {
    const std::lock_guard lock(mutex_);
    const auto hit = std::ranges::find_if(entries_, [&](const Entry& entry) { return Equal()(entry.key, key); });
    if (hit != entries_.end()) {
      entries_.splice(entries_.begin(), entries_, hit);
      return hit->block;
    }
    std::shared_ptr<const Block> block = build(key);
    if (block) {
      entries_.push_front({key, block});
      dropSurplus();
    }
    return block;
  }

 private:
  struct Entry {
    Key key;
    std::shared_ptr<const Block> block;
  };

  void dropSurplus() {
    for (auto entry = entries_.end(); entries_.size() > capacity_ && entry != entries_.begin();)
      if ((--entry)->block.use_count() == 1) entry = entries_.erase(entry);
  }

  const size_t capacity_;
  ProcessMutex mutex_;
  std::list<Entry> entries_;  // The most recently used first.
};

}  // namespace k7z
