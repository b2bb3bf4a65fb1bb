/*
 * Keeps expanded maps in one process-wide table and hands out wrapped pointers to them. acquire
 * finds or expands a map under cacheMutex; lend then wraps the table's pointer in a second
 * shared_ptr, whose deleter trims the table when the last copy goes. The use count of the table's
 * own pointer thus tells whether a map is idle: it is then 1.
 */
#include "metadata/pixel_map_cache.h"

#include <map>
#include <mutex>
#include <utility>

#include "runtime/process_mutex.h"

namespace k7z {
namespace {

using SharedEntries = std::shared_ptr<const PixelMapEntries>;

ProcessMutex cacheMutex(LockRank::kPixelMaps);

struct Cache {
  std::map<uint64_t, SharedEntries> maps;  // Under cacheMutex.

  // Counts idle maps in key order and erases those past the first 49, so the key decides which map
  // goes, not the time of its last use.
  void dropSurplusIdleMaps() {
    const std::lock_guard lock(cacheMutex);
    size_t idle = 0;
    std::erase_if(
        maps, [&](const auto& entry) { return entry.second.use_count() == 1 && ++idle > PixelMapCache::kMaxIdleMaps; });
  }
};

const std::shared_ptr<Cache> processCache = std::make_shared<Cache>();

// Wraps the entries so that the cache hears when a user is done. A user may outlive the cache itself at exit.
SharedEntries lend(SharedEntries entries) {
  const PixelMapEntries* const raw = entries.get();
  return {raw, [owner = std::move(entries), lender = std::weak_ptr(processCache)](const PixelMapEntries*) mutable {
            // The owner must go first, or this map would still count as in use below.
            owner.reset();
            if (const auto cache = lender.lock()) cache->dropSurplusIdleMaps();
          }};
}

SharedEntries findOrExpand(uint64_t key, const std::function<std::optional<PixelMapEntries>()>& expand) {
  Cache& cache = *processCache;
  const std::lock_guard lock(cacheMutex);
  if (const auto cached = cache.maps.find(key); cached != cache.maps.end()) return cached->second;
  // Expanding under the lock makes a second thread with the same key wait and then find this
  // result. A failure is not stored, so the next call tries again.
  std::optional<PixelMapEntries> entries = expand();
  if (!entries) return nullptr;
  return cache.maps.emplace(key, std::make_shared<const PixelMapEntries>(std::move(*entries))).first->second;
}

}  // namespace

SharedEntries PixelMapCache::acquire(uint64_t key, const std::function<std::optional<PixelMapEntries>()>& expand) {
  // Lent after the lock is released, because the deleter takes that lock itself.
  SharedEntries entries = findOrExpand(key, expand);
  return entries ? lend(std::move(entries)) : nullptr;
}

void PixelMapCache::clear() {
  Cache& cache = *processCache;
  const std::lock_guard lock(cacheMutex);
  cache.maps.clear();
}

}  // namespace k7z
