// A JPEG XS frame from its bytes to the float rows that a sink receives. The frame is the benchmark scene, or the bare
// code-stream in the file that the environment variable K7Z_JPEGXS_STREAM names. With K7Z_JPEGXS_MOSAIC set to a path,
// the decoded mosaic is also written there once, as 16-bit little-endian samples, to be compared or hashed.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_scene.h"
#include "codecs/jpegxs/mosaic_reader.h"
#include "codecs/tile_decoder.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "runtime/endian.h"
#include "runtime/job_engine.h"
#include "support/jpegxs_encoder.h"
#include "support/test_data.h"
#include "threads.h"
#include "yardstick.h"

namespace k7z::bench {
namespace {

constexpr test::XsMargins kMargins{.left = kJpegXsLeftMargin};

void writeMosaic(const jpegxs::Codestream& stream, const char* path) {
  const auto [width, height] = mosaicSize(stream.header(), jpegxs::Resolution::kFull);
  jpegxs::MosaicReader reader(stream, jpegxs::Resolution::kFull);
  test::Bytes bytes(size_t{2} * width * height);
  for (int y = 0; y < height; y += 2) {
    const jpegxs::CellRow cells = reader.read(y / 2);
    for (int i = 0; i < 2 * width; ++i)
      writeLittleEndian(&bytes[2 * (size_t(y) * width + i)], cells[i / width][i % 2][i % width / 2]);
  }
  test::writeFileBytes(path, bytes);
}

struct Frame {
  test::Bytes part;
  int width = 0;  // without the margin
  int height = 0;
};

Frame loadFrame() {
  const char* path = std::getenv("K7Z_JPEGXS_STREAM");
  const test::Bytes bytes = path ? test::readFileBytes(path) : sceneAsJpegXs();
  const jpegxs::Codestream stream(bytes);
  if (const char* mosaicPath = std::getenv("K7Z_JPEGXS_MOSAIC")) writeMosaic(stream, mosaicPath);
  const auto [width, height] = mosaicSize(stream.header(), jpegxs::Resolution::kFull);
  return {test::jpegXsFramePart(bytes, width - kMargins.left, height, kMargins), width - kMargins.left, height};
}

struct DiscardingSink final : FrameSink {
  void putRows(const DecodedRows& rows) override { benchmark::DoNotOptimize(rows); }
  bool finish(const FrameDecodeOptions*) override { return true; }
};

// "divisor" is the frame's size over the planes': 2 serves full and half-size decodes, 4 to 16 the smaller ones.
void jpegXsFrame(benchmark::State& state) {
  static const Frame frame = loadFrame();
  const int threads = static_cast<int>(state.range(0));
  OutputJob job;
  job.planeWidth = frame.width / state.range(1);
  job.planeHeight = frame.height / state.range(1);
  job.planeCount = state.range(1) == 2 ? 4 : 3;
  job.blackLevel = kJpegXsBlackLevel;
  DiscardingSink sink;
  const ScopedThreadCount threadCount(threads);
  for (auto _ : state) {
    const auto decoder = createTileDecoder(frame.part, job, threads);
    if (!decoder ||
        !parallelFor(decoder->jobCount(), [&](size_t n) { return decoder->decodeJob(sink, job, int(n)); })) {
      state.SkipWithError("the frame does not decode");
      break;
    }
  }
  const double samples = double(frame.width) * frame.height;
  state.counters["samples"] = benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bits/sample"] = 8 * double(frame.part.size()) / samples;
  reportAgainstYardstick(state, threads);
}
BENCHMARK(jpegXsFrame)
    ->ArgNames({"threads", "divisor"})
    ->ArgsProduct({{1, 8}, {2, 4, 16}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k7z::bench
