// The stages of the dual-exposure blends on their own, and whole decodes through the shared library's exports.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_scene.h"
#include "color/settings/processing_settings.h"
#include "rawproc/dual/dual_exposure_blender.h"
#include "rawproc/dual/exposure_merge.h"
#include "rawproc/dual/gaussian_blur.h"
#include "rawproc/dual/pyramid_blend.h"
#include "rawproc/highlights/highlight_reconstructor.h"
#include "runtime/job_engine.h"
#include "support/clip_builder.h"
#include "support/host_clip.h"
#include "threads.h"
#include "yardstick.h"

namespace k7z::bench {
namespace {

using namespace test;

constexpr ImageSize kSize = {kSceneWidth, kSceneHeight};

// Twelve lamps that cover 4% of the picture. In the second exposure they may have moved along.
bool inLamp(size_t x, size_t y, size_t moved = 0) {
  // The lamps repeat every 1024 by 720 samples, 4 across and 3 down, the first centred at (512,
  // 360). `moved` shifts them to the left: with 20 the first centre is at x = 492. The casts to
  // double come before the subtraction, which would wrap in size_t.
  return std::hypot(static_cast<double>((x + moved) % 1024) - 512, static_cast<double>(y % 720) - 360) < 96;
}

// Two exposures that are alike outside the lamps, and a hard-edged mask that is 1 in the lamps of
// `first` and 0 elsewhere. The mask does not follow the lamps of `moved`.
struct Pair {
  Pair() {
    for (size_t y = 0; y < kSize.height; ++y) {
      for (size_t x = 0; x < kSize.width; ++x) {
        // Halving keeps the scene at or below 32767, so that the lamps at 65535 stand well above
        // it.
        const uint16_t sample = sceneMosaic()[y * kSize.width + x] / 2;
        weights.row(y)[x] = inLamp(x, y);
        for (size_t c = 0; c < 3; ++c) {
          first[c].row(y)[x] = inLamp(x, y) ? 65535 : sample;
          moved[c].row(y)[x] = inLamp(x, y, 20) ? 65535 : sample;
        }
      }
    }
  }

  RgbWorkPlanes<uint16_t> first{kSize}, moved{kSize};
  WorkPlane<float> weights{kSize};
};

// Walks the whole image and drops the rows, so that a stage that ends in an ImageSource can be
// timed without a writer.
bool readAll(const ImageSource& image) {
  return forEachTile(image.size(), [&](const Tile& tile) { image.readTile(tile, [](const SampleRow&) {}); });
}

// Runs the stage once untimed, which checks it and keeps one-off set-up out of the figures. If
// that run fails, SkipWithError comes before the loop and the loop does no iterations. The thread
// count stays in force until the yardstick has been reported.
void timeStage(benchmark::State& state, const std::function<bool()>& stage) {
  const int threads = static_cast<int>(state.range(0));
  const ScopedThreadCount threadCount(threads);
  if (!stage()) state.SkipWithError("the stage failed");
  for (auto _ : state) stage();
  reportAgainstYardstick(state, threads);
}

void highlightReconstruction(benchmark::State& state) {
  const Pair pair;
  HighlightReconstructor reconstructor(kSize);
  const PlaneSource image(pair.first[0], pair.first[1], pair.first[2]);
  timeStage(state, [&] { return reconstructor.reconstruct(image, {}, {0.9f, 0.6f, 1}, [](RgbRow&) {}); });
}

void maskBlur(benchmark::State& state, float sigma) {
  const Pair pair;
  const WorkPlane<float> out(kSize);
  // The job is made anew in each run, so its set-up counts. The result goes to a separate plane,
  // which leaves the mask the same for the next run.
  timeStage(state, [&] { return GaussianBlurJob(sigma).blur(pair.weights, out); });
}

void pyramids(benchmark::State& state) {
  const Pair pair;
  timeStage(state, [&] { return readAll(PyramidBlend(pair.first, pair.moved, pair.weights, 6)); });
}

enum class Blend { kSimple, kStill, kMoving };

void blender(benchmark::State& state, Blend blend) {
  const Pair pair;
  // For kStill both exposures are the same planes; kSimple and kMoving use the pair whose lamps
  // lie 20 samples apart.
  const DualExposureBlender blender(pair.first, blend == Blend::kStill ? pair.first : pair.moved);
  const auto read = [](const ImageSource& image) { return readAll(image); };
  timeStage(state, [&] {
    return blend == Blend::kSimple ? blender.blendSimple(0.6f, read) : blender.blendPyramid(pair.weights, read);
  });
}

void exposureMerge(benchmark::State& state, bool velmotion) {
  std::vector<uint16_t> first(3 * (sceneMosaic().size() + kRowSlack)), out = first;
  // Grey, as i / 3 repeats a sample for its three channels. The values run from 0x2000 to 0x3FFF,
  // which read as half floats are 1/128 up to just under 2. The slack at the end stays zero.
  for (size_t i = 0; i < 3 * sceneMosaic().size(); ++i) first[i] = 0x2000 + sceneMosaic()[i / 3] / 8;
  const std::vector<uint16_t> second = first;
  ProcessingSettings settings{
      .colorVersion = 4, .gammaCurve = GAMMA_BT1886, .kelvin = 5600, .iso = 800, .exposureStops = 4};
  settings.sensor.colorScienceRef = 5;
  const auto tables = acquireHalfFloatLutSet(settings);
  const ExposurePair pair = {first.data(), second.data(), kSize};
  const auto writer =
      PixelWriter::create({.outputBuffer = out.data(), .outputFormat = OUTPUT_RGB16}, kSize.width, kSize.height);
  timeStage(state, [&] {
    // The tables are acquired before the timing. A null result makes the stage return false, which
    // timeStage reports.
    return velmotion ? tables && mergeExposurePair(pair, *tables, *writer) : mergeExposurePairSimd(pair, 0, *writer);
  });
}

// The scene with lamps in it, `stops` darker, in the camera's JPEG 2000 form.
CodedPicture exposure(double stops, size_t moved) {
  SensorMosaic mosaic = {kSceneWidth, kSceneHeight, sceneMosaic()};
  for (size_t i = 0; i < mosaic.samples.size(); ++i) {
    // Lamps have three times the light that a full sample can hold: at 0 stops they clip to 65535,
    // at 3 stops they keep 3/8, or 24575. The other codes are squared back to light first, so the
    // mosaic ends up linear.
    const double light = inLamp(i % kSize.width, i / kSize.width, moved) ? 3 : std::pow(mosaic.samples[i] / 65535.0, 2);
    mosaic.samples[i] = static_cast<uint16_t>(65535 * std::min(light * std::exp2(-stops), 1.0));
  }
  return clipOfMosaic(mosaic, jpeg2000Encoder()).pictures[0];
}

enum class Decode { kPlain, kHighlightsStill, kHighlightsMoving, kSimple, kVelmotion };

void pairDecode(benchmark::State& state, Decode decode) {
  // Encoded once in the process and shared by the five rows, since encoding is no part of what is
  // timed.
  static const CodedPicture first = exposure(0, 0), still = exposure(3, 0), moved = exposure(3, 20);
  const bool dual = decode == Decode::kSimple || decode == Decode::kVelmotion;
  ClipDescription description = {.pictures = {first},
                                 .version = static_cast<uint16_t>(dual ? 0 : 0x601),
                                 .secondPictures = {decode == Decode::kHighlightsMoving ? moved : still}};
  description.tags.f32(100, 3);
  const TempFolder folder;
  shakeHands();
  const HostClip clip(writeClip(description, folder.path()));
  K7Z_ADE(clip, decode != Decode::kPlain);

  ExposureBlendRecord blend = {EXPOSURE_BLEND_RECORD_VERSION, sizeof blend,
                               decode == Decode::kSimple ? BLEND_DUVEX : BLEND_VELMOTION, 0};
  Picture picture(clip, DECODE_FULL_RES_PREMIUM, PIXEL_RGB16);
  FrameDecodeRequest request = picture.request();
  // The plain and highlight rows pass no record, so the BLEND_VELMOTION that they too get above
  // has no effect on them.
  request.blend = dual ? &blend : nullptr;
  // The first decode is untimed and checks the status; the loop then repeats the same request.
  if (K7Z_AAI(clip, 0, &request) != STATUS_OK) return state.SkipWithError("the decode failed");
  for (auto _ : state) K7Z_AAI(clip, 0, &request);
  reportAgainstYardstick(state, 8);
}

BENCHMARK(highlightReconstruction)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(maskBlur, sigma16, 16)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(maskBlur, sigma64, 64)->Apply(onOneAndEightThreads);
BENCHMARK(pyramids)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(blender, simple, Blend::kSimple)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(blender, still, Blend::kStill)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(blender, moving, Blend::kMoving)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(exposureMerge, simple, false)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(exposureMerge, velmotion, true)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(pairDecode, plain, Decode::kPlain)->Apply(inRealTime);
BENCHMARK_CAPTURE(pairDecode, highlightsStill, Decode::kHighlightsStill)->Apply(inRealTime);
BENCHMARK_CAPTURE(pairDecode, highlightsMoving, Decode::kHighlightsMoving)->Apply(inRealTime);
BENCHMARK_CAPTURE(pairDecode, simple, Decode::kSimple)->Apply(inRealTime);
BENCHMARK_CAPTURE(pairDecode, velmotion, Decode::kVelmotion)->Apply(inRealTime);

}  // namespace
}  // namespace k7z::bench
