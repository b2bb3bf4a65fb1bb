// The wavelet and DCT codecs on the shared scene at about 3 bits a sample, from the frame part to 16-bit planes.
#include "bench_scene.h"
#include "codecs/tile_decoder.h"
#include "rawproc/sinks/bayer_plane_sink.h"
#include "rawproc/sinks/fixed_point_sink_adapter.h"
#include "runtime/job_engine.h"
#include "support/whole_frame_part.h"
#include "threads.h"
#include "yardstick.h"

namespace k7z::bench {
namespace {

// Encoded on first use and then kept, so all runs decode the same bytes and a run that the filter
// leaves out encodes nothing.
const test::Bytes& waveletPart() {
  static const test::Bytes part = test::wholeFramePart(sceneAsWavelet());
  return part;
}

const test::Bytes& dctPart() {
  static const test::Bytes part = test::wholeFramePart(sceneAsDct());
  return part;
}

void decodeScene(benchmark::State& state, const test::Bytes& part) {
  const auto threads = static_cast<int>(state.range(0));
  const auto reduction = static_cast<int>(state.range(1));
  // Enough for the largest case: four planes of half the width and half the height hold as many
  // samples as the scene.
  std::vector<uint16_t> planes(kSceneWidth * kSceneHeight);
  // Each reduction halves both sides once more: for a scene 4096 wide, the planes are 2048, 1024
  // and 512 across. Reduced pictures have three planes instead of four.
  const OutputJob request{.planeWidth = size_t{kSceneWidth / 2} >> reduction,
                          .planeHeight = size_t{kSceneHeight / 2} >> reduction,
                          .planeCount = reduction == 0 ? 4u : 3u,
                          .sampleEncoding = SampleEncoding::kDctCurve,
                          .outputBuffer = planes.data(),
                          .outputFormat = OUTPUT_RAW_PLANES};
  BayerPlaneSink planeSink(request);
  FixedPointSinkAdapter adapter(request, planeSink);
  // Wavelet parts go through the adapter, which passes them on to the plane sink; others go to the
  // plane sink directly. The cast gives both branches one type.
  FrameSink& sink = codecKindOfPart(part) == CODEC_WAVELET ? static_cast<FrameSink&>(adapter) : planeSink;
  const ScopedThreadCount threadCount(threads);
  for (auto _ : state) {
    // Each iteration starts from an untouched copy, so nothing written into the job carries over
    // to the next.
    OutputJob job = request;
    const auto decoder = createTileDecoder(part, job, threads);
    if (decoder) decoder->attachSink(sink);
    const auto decodeJob = [&](size_t n) { return decoder->decodeJob(sink, job, static_cast<int>(n)); };
    // The null check comes first, so decodeJob never runs without a decoder.
    if (!decoder || !parallelFor(static_cast<size_t>(decoder->jobCount()), decodeJob))
      state.SkipWithError("the decode failed");
  }
  state.counters["bitsPerSample"] = 8.0 * static_cast<double>(part.size()) / (kSceneWidth * kSceneHeight);
  reportAgainstYardstick(state, threads);
}

void decodeWavelet(benchmark::State& state) { decodeScene(state, waveletPart()); }
void decodeDct(benchmark::State& state) { decodeScene(state, dctPart()); }

void threadsAndReductions(benchmark::internal::Benchmark* benchmark) {
  // Two thread counts times three reductions make six runs. The order of the lists must match
  // range(0) and range(1) above.
  benchmark->ArgNames({"threads", "reduction"})->ArgsProduct({{1, 8}, {0, 1, 2}});
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(decodeWavelet)->Apply(threadsAndReductions);
BENCHMARK(decodeDct)->Apply(threadsAndReductions);

}  // namespace
}  // namespace k7z::bench
