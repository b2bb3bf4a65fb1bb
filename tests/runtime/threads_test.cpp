/*
 * Checks that the job engine runs each share and item exactly once, from several threads at a time
 * and in nested runs, and turns exceptions into a false result. The last test checks that the
 * buffer pool reuses its blocks. Thread count and pool outlive a test, so the tests set, clear or
 * reset them.
 */
#include <gmock/gmock.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/buffer_pool.h"
#include "runtime/job_engine.h"

namespace k7z::test {
namespace {

using testing::Each;

struct CountingJob final : ParallelJob {
  void run(unsigned worker, unsigned workerCount) override {
    ASSERT_EQ(workerCount, runs.size());
    ++runs[worker];
    if (worker == 2) throw std::runtime_error("share failed");
  }
  // Sized at construction, so the thread count has to be set before a job is made.
  std::vector<int> runs = std::vector<int>(JobEngine::threadCount());
};

TEST(JobEngine, RunsEachShareOnceFromAnyThreadEvenIfOneThrows) {
  for (const unsigned threads : {1u, 3u, 16u}) {
    JobEngine::setThreadCount(threads);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 3; ++caller) {
      callers.emplace_back([threads] {
        CountingJob job;
        // Only worker 2 throws, so a run succeeds with one thread and fails with 3 or 16.
        for (int run = 0; run < 50; ++run) EXPECT_EQ(JobEngine::run(job), threads < 3);
        EXPECT_THAT(job.runs, Each(50));
      });
    }
    for (std::thread& caller : callers) caller.join();
  }
  JobEngine::setThreadCount(0);
}

TEST(JobEngine, ItemsRunOnceAndMayStartRunsOfTheirOwn) {
  // 1003 is no multiple of 10, so the bands cannot all have ten rows.
  std::vector<int> visits(1003 * 4);
  std::vector<int> scratch(JobEngine::threadCount());  // A race here would show under ThreadSanitizer.
  EXPECT_TRUE(splitRows(1003, 10, [&](RowRange band, unsigned worker) {
    ++scratch[worker];
    return parallelFor((band.end - band.first) * 4, [&](size_t item) { ++visits[band.first * 4 + item]; });
  }));
  EXPECT_THAT(visits, Each(1));

  EXPECT_FALSE(parallelFor(100, [](size_t item) { return item != 57; }));
  EXPECT_FALSE(parallelFor(1, [](size_t) { throw std::bad_alloc(); }));
}

TEST(BufferPool, ReusesBlocksOfSimilarSizeUntilCleared) {
  BufferPool::clear();
  const size_t before = BufferPool::usage().allocations;
  // Each array is gone before the next is made. One allocation for all ten means that the first
  // block has room for 9000 more floats.
  for (size_t size = 1'000'000; size < 1'010'000; size += 1000) PooledArray<float>(size).span().back() = 1;
  EXPECT_EQ(BufferPool::usage().allocations, before + 1);
  EXPECT_EQ(BufferPool::usage().loanedBytes, 0u);
  BufferPool::clear();
  EXPECT_EQ(BufferPool::usage().idleBytes, 0u);
  EXPECT_THROW(PooledArray<float>(SIZE_MAX / 2), std::bad_alloc);
}

}  // namespace
}  // namespace k7z::test
