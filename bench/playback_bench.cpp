// Whole synchronous decodes, from the file to the host's pixels, through the shared library's exports.

#include <benchmark/benchmark.h>

#include "bench_scene.h"
#include "support/host_clip.h"
#include "yardstick.h"

namespace k7z::bench {
namespace {

using namespace test;

// The clip's settings are read once and shared by all decodes, with gamma and colour space fixed
// so that the modes differ only in size and quality.
void playback(benchmark::State& state, DecodeMode mode) {
  ClipProcessingRecord settings{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof settings};
  K7Z_AAO(sceneClip(), &settings);
  settings.gammaCurve = GAMMA_BT1886;
  settings.colorSpace = COLOR_SPACE_REC709;
  Picture picture(sceneClip(), mode, PIXEL_RGB16);
  // Decoding once before the loop turns a failure into a reported error and keeps the first decode
  // out of the times.
  if (picture.decode(sceneClip(), 0, &settings) != STATUS_OK) return state.SkipWithError("the decode failed");

  for (auto _ : state) picture.decode(sceneClip(), 0, &settings);
  // A rate of one per iteration: 50 iterations in 2 s show as 25 frames a second.
  state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  reportAgainstYardstick(state, 8);
}

#define PLAYBACK(name, mode) BENCHMARK_CAPTURE(playback, name, mode)->UseRealTime()->Unit(benchmark::kMillisecond)
PLAYBACK(full, DECODE_FULL_RES_PREMIUM);
PLAYBACK(half, DECODE_HALF_RES_PREMIUM);
PLAYBACK(quarter, DECODE_QUARTER_RES_GOOD);
PLAYBACK(eighth, DECODE_EIGHTH_RES_GOOD);
PLAYBACK(sixteenth, DECODE_SIXTEENTH_RES_GOOD);

}  // namespace
}  // namespace k7z::bench
