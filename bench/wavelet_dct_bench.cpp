// The wavelet and DCT codecs on the shared scene at about 3 bits a sample, from the frame part to 16-bit planes.
#include <algorithm>

#include "bench_scene.h"
#include "codecs/tile_decoder.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "runtime/job_engine.h"
#include "support/clip_builder.h"
#include "support/dct_encoder.h"
#include "support/wavelet_encoder.h"
#include "support/whole_frame_part.h"
#include "yardstick.h"

namespace k7z::bench {
namespace {

test::Bytes encodeScene(const test::FrameEncoder& encoder) {
  const test::SensorMosaic mosaic{kSceneWidth, kSceneHeight, sceneMosaic()};
  return test::wholeFramePart(encoder(test::planesOfMosaic(mosaic, {.squareRoot = false})));
}

const test::Bytes& waveletPart() {
  static const test::Bytes part = encodeScene(test::waveletEncoder({.step = 66}));
  return part;
}

const test::Bytes& dctPart() {
  static const test::Bytes part = encodeScene(test::dctEncoder({.scale = 4}));
  return part;
}

// Stores rows as the library's sinks do, converting fixed point first if it is announced.
class StoringSink final : public FrameSink {
 public:
  StoringSink(size_t width, size_t height) : samples_(4 * width * height) {
    for (size_t i = 0; i < 4; ++i) destination_.planes[i] = {&samples_[i * width * height], width, height, width};
  }

  void putRows(const DecodedRows& rows) override {
    if (fixedPointUnit_ == 0) return storeDecodedRows(destination_, rows);
    float floats[4][kSceneWidth / 2];
    DecodedRows converted = rows;
    for (size_t slot = 0; slot < 4; ++slot) {
      const auto* in = static_cast<const int32_t*>(rows.slots[slot]);
      if (!in) continue;
      std::transform(in, in + rows.width, floats[slot],
                     [unit = fixedPointUnit_](int32_t v) { return float(v) * unit; });
      converted.slots[slot] = floats[slot];
    }
    storeDecodedRows(destination_, converted);
  }
  bool finish(const FrameDecodeOptions*) override { return true; }
  bool setFixedPointScale(int mode) override {
    fixedPointUnit_ = 1.0f / static_cast<float>(1 << (28 - mode));
    return true;
  }

 private:
  std::vector<uint16_t> samples_;
  RowDestination destination_;
  float fixedPointUnit_ = 0;
};

void decodeScene(benchmark::State& state, const test::Bytes& part) {
  const auto threads = static_cast<int>(state.range(0));
  const auto reduction = static_cast<int>(state.range(1));
  const OutputJob request{.planeWidth = size_t{kSceneWidth / 2} >> reduction,
                          .planeHeight = size_t{kSceneHeight / 2} >> reduction,
                          .planeCount = reduction == 0 ? 4u : 3u,
                          .sampleEncoding = SampleEncoding::kDctCurve};
  StoringSink sink(request.planeWidth, request.planeHeight);
  JobEngine::setThreadCount(static_cast<unsigned>(threads));
  for (auto _ : state) {
    OutputJob job = request;
    const auto decoder = createTileDecoder(part, job, threads);
    if (decoder) decoder->attachSink(sink);
    const auto decodeJob = [&](size_t n) { return decoder->decodeJob(sink, job, static_cast<int>(n)); };
    if (!decoder || !parallelFor(static_cast<size_t>(decoder->jobCount()), decodeJob))
      state.SkipWithError("the decode failed");
  }
  JobEngine::setThreadCount(0);
  state.counters["bitsPerSample"] = 8.0 * static_cast<double>(part.size()) / (kSceneWidth * kSceneHeight);
  reportAgainstYardstick(state, threads);
}

void decodeWavelet(benchmark::State& state) { decodeScene(state, waveletPart()); }
void decodeDct(benchmark::State& state) { decodeScene(state, dctPart()); }

void threadsAndReductions(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"threads", "reduction"})->ArgsProduct({{1, 8}, {0, 1, 2}});
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(decodeWavelet)->Apply(threadsAndReductions);
BENCHMARK(decodeDct)->Apply(threadsAndReductions);

}  // namespace
}  // namespace k7z::bench
