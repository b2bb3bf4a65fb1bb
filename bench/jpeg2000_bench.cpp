// The JPEG 2000 back-end on the scene, from the part's bytes to the four 16-bit planes that a sink keeps.
#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include "bench_scene.h"
#include "codecs/tile_decoder.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "runtime/job_engine.h"
#include "threads.h"
#include "yardstick.h"

namespace k7z::bench {
namespace {

class PlaneSink final : public FrameSink {
 public:
  explicit PlaneSink(const OutputJob& job) : samples_(4 * job.planeWidth * job.planeHeight) {
    // The planes are consecutive quarters of one buffer: at full size plane 1 starts at 2048 x
    // 1080 = 2211840. These pointers lead into samples_, which must not be resized afterwards.
    for (size_t i = 0; i < 4; ++i)
      destination_.planes[i] = {&samples_[i * samples_.size() / 4], job.planeWidth, job.planeHeight, job.planeWidth};
  }

  void putRows(const DecodedRows& rows) override { storeDecodedRows(destination_, rows); }
  bool finish(const FrameDecodeOptions*) override { return true; }

 private:
  std::vector<uint16_t> samples_;
  RowDestination destination_;
};

void decodeScene(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(0));
  const std::vector<uint8_t> part = sceneStream().codestream();
  OutputJob job;
  // The division binds before the shift, so a discard of 2 gives 2048 >> 2 = 512 by 270. The
  // decoder learns of the discard through this plane size alone.
  job.planeWidth = kSceneWidth / 2 >> state.range(1);
  job.planeHeight = kSceneHeight / 2 >> state.range(1);
  job.planeCount = 4;
  PlaneSink sink(job);

  const ScopedThreadCount threadCount(threads);
  for (auto _ : state) {
    // The decoder is made anew in each iteration, so its creation is timed as well. `run` is
    // defined before the null check but called after it.
    const std::unique_ptr<TileDecoder> decoder = createTileDecoder(part, job, threads);
    const auto run = [&](size_t n) { return decoder->decodeJob(sink, job, static_cast<int>(n)); };
    if (!decoder || !parallelFor(static_cast<size_t>(decoder->jobCount()), run)) {
      state.SkipWithError("the scene did not decode");
      // SkipWithError does not end a range-based loop by itself.
      break;
    }
  }
  reportAgainstYardstick(state, threads);
}

// With one instruction set forced, as on a processor that has no better.
[[maybe_unused]] void decodeSceneOn(benchmark::State& state, int64_t target) {
  if (!(hwy::SupportedTargets() & target)) return state.SkipWithError("the processor lacks this instruction set");
  // Forced before decodeScene makes its decoder. The call with 0 afterwards brings back detection,
  // so that later benchmarks in the process are not held to this set.
  hwy::SetSupportedTargetsForTest(target);
  decodeScene(state);
  hwy::SetSupportedTargetsForTest(0);
}

void inMilliseconds(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"threads", "discard"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(decodeScene)->Name("jpeg2000")->Apply(inMilliseconds)->ArgsProduct({{1, 8}, {0, 1, 2}});
#if HWY_ARCH_X86
// One thread at full size, to be compared with the jpeg2000 row that has the same arguments.
BENCHMARK_CAPTURE(decodeSceneOn, avx2, HWY_AVX2)->Name("jpeg2000/avx2")->Apply(inMilliseconds)->Args({1, 0});
BENCHMARK_CAPTURE(decodeSceneOn, sse4, HWY_SSE4)->Name("jpeg2000/sse4")->Apply(inMilliseconds)->Args({1, 0});
#endif

}  // namespace
}  // namespace k7z::bench
