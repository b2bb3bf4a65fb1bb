// The asynchronous decoders with a full queue, from the file to the host's container, through the exports.

#include <benchmark/benchmark.h>

#include <deque>

#include "bench_scene.h"
#include "support/host_job.h"

namespace k7z::bench {
namespace {

using namespace test;

// One iteration is one frame: the oldest of `jobCount` jobs is awaited and submitted again.
template <class Decoder>
void keepBusy(benchmark::State& state, const Decoder& decoder, DecodeMode mode, size_t jobCount) {
  std::deque<HostJob> jobs;
  for (size_t i = 0; i < jobCount; ++i) {
    HostJob& job = jobs.emplace_back(sceneClip(), mode);
    if (decoder.submit(job.withBuffer(decoder.sizeFor(job))) != STATUS_OK) {
      decoder.close();
      return state.SkipWithError("a job was refused");
    }
  }
  size_t next = 0;
  const auto turn = [&] {
    HostJob& job = jobs[next++ % jobCount];
    return job.wait() == STATUS_OK && decoder.submit(job) == STATUS_OK;
  };

  bool sound = true;
  while (sound && next < jobCount) sound = turn();  // Those that finished while the buffers were being made.
  for (auto _ : state) sound = sound && turn();
  decoder.close();
  if (!sound) return state.SkipWithError("a job failed");
  state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The CPU column is that of all threads: it shows how well they scale even on a machine that is busy.
void asyncPlanes(benchmark::State& state, DecodeMode mode) {
  const auto threads = static_cast<uint32_t>(state.range(0));
  keepBusy(state, CpuDecoder(threads), mode, 2 * threads);
}

void asyncGpuPreparation(benchmark::State& state) { keepBusy(state, GpuDecoder(), DECODE_FULL_RES_PREMIUM, 8); }

void threadCounts(benchmark::internal::Benchmark* bench) {
  bench->ArgName("threads")->Arg(1)->Arg(8)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(asyncPlanes, full, DECODE_FULL_RES_PREMIUM)->Apply(threadCounts)->MinTime(2);
BENCHMARK_CAPTURE(asyncPlanes, quarter, DECODE_QUARTER_RES_GOOD)->Apply(threadCounts);
BENCHMARK(asyncGpuPreparation)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k7z::bench
