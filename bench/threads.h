// How many threads a benchmark of a stage runs on.
#pragma once

#include <benchmark/benchmark.h>

#include "runtime/job_engine.h"

namespace k7z::bench {

// Gives the job engine that many threads for as long as it lives.
class ScopedThreadCount {
 public:
  explicit ScopedThreadCount(int threads) { JobEngine::setThreadCount(static_cast<unsigned>(threads)); }
  ScopedThreadCount(const ScopedThreadCount&) = delete;
  ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;
  ~ScopedThreadCount() { JobEngine::setThreadCount(0); }
};

inline void inRealTime(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}

// The number is the benchmark's first argument.
inline void onOneAndEightThreads(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("threads")->Arg(1)->Arg(8)->Apply(inRealTime);
}

}  // namespace k7z::bench
