// From filled planes to pixels in the host's buffer: all that a sink's finish does.
#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <vector>

#include "bench_scene.h"
#include "color/grade/grade_parameters.h"
#include "color/settings/processing_settings.h"
#include "color/tables/lut_set.h"
#include "rawproc/corrections/frame_correction.h"
#include "rawproc/corrections/plane_filter.h"
#include "rawproc/corrections/seam_correction.h"
#include "rawproc/sinks/create_frame_sink.h"
#include "runtime/job_engine.h"
#include "threads.h"
#include "yardstick.h"

namespace k7z::bench {
namespace {

// The defaults are the plain case: full size, 16-bit RGB, colour version 4 and no optional stage.
// Each registration below names only what it changes, so its cost is read as the difference from
// the plain case of the same version and size.
struct Variant {
  // Both sides are shifted right by this: 1 halves them and 2 quarters them.
  size_t shift = 0;  // Of the output size.
  OutputFormatCode format = OUTPUT_RGB16;
  // Matters only at colour version 4, whose tables are built by hand; the tables of the other
  // versions do not read it.
  bool cdl = false;
  bool monochrome = false;
  int32_t flashingPixelAdjust = 0;
  bool planeFilter = false;
  bool seam = false;
  bool lens = false;
  // A mask of Highway targets that must not be used. 0 leaves the choice to the processor.
  int64_t disabledTargets = 0;
  int32_t colorVersion = 4;
  int32_t denoise = 0;
  int32_t sharpness = 0;
  bool fullPaint = false;  // Version 5: knee, multi-matrix and detail as well.
};

// A camera's matrix and gains and a lattice, so that the lookups and the soft floor meet a real spread of colours.
LutSet typicalTables(bool cdl) {
  // Each row adds up to 1, as in 1.5 - 0.4 - 0.1, so equal inputs give equal outputs and greys
  // stay grey before the black level and pedestal come in.
  const Matrix3 camera = {{1.5f, -0.4f, -0.1f}, {-0.2f, 1.4f, -0.2f}, {0.0f, -0.5f, 1.5f}};
  // The 64 * 16 is the black level times the scale, both of which appear again as fields below.
  // Change them together, or the matrix subtracts a different black from the one the tables state.
  return {.matrix = withBlackAndPedestal(camera, 64 * 16, kVym2Pedestal),
          .clipLevels = {0.9f, 0.6f, 1.0f},
          .whiteGains = {0.9f, 0.6f, 1.0f},
          .blackLevel = 64,
          .scale = 16,
          .curvesEnabled = cdl,
          .matrix3Enabled = cdl,
          .lut3dEnabled = true,
          .lut3d = std::make_shared<Lut3D>(kOutputLatticeEdge),
          .outputTable16 = std::make_shared<HalfOutputTable>()};
}

// Version 4 gets the fixed tables above; the others derive theirs from settings. Either way the
// caller receives its own LutSet by value, and has to keep it alive because the job holds a
// pointer to it.
LutSet tablesOf(const Variant& variant) {
  if (variant.colorVersion == 4) return typicalTables(variant.cdl);
  ProcessingSettings settings = {.colorVersion = variant.colorVersion,
                                 .gammaCurve = GAMMA_BT1886,
                                 .colorSpace = COLOR_SPACE_REC709,
                                 .kelvin = 5600,
                                 .iso = 800,
                                 .premiumMode = variant.shift < 2,
                                 .sensorBlackLevel = 64};
  settings.sensor.colorScienceRef = 5;
  return *acquireLutSet(settings);
}

// The scale comes from the same tables that the job will use. `fullPaint` is handed over as a
// flag, so the calls are the same in both cases.
GradeParameterBlock paintOf(const Variant& variant, const LutSet& tables) {
  GradeSettings grade;
  grade.setKnee({}, {}, variant.fullPaint);
  grade.setMultiMatrix({}, variant.fullPaint);
  grade.setDetailExtended({.level = 3000}, variant.fullPaint, false);
  return buildGradeParameterBlock(grade, true, tables.scale);
}

// Delivers the scene in inter-plane mode 2. Each difference is taken from G1 of the same quad, which is near enough.
void fillSink(FrameSink& sink, const OutputJob& job) {
  const std::vector<uint16_t>& mosaic = sceneMosaic();
  // The distance in the mosaic between neighbouring samples of a plane. For a scene 4096 wide,
  // planes of 2048 give 2, which visits every quad, and planes of 1024 give 4, which visits every
  // second quad in both directions.
  const size_t step = kSceneWidth / job.planeWidth;
  std::vector<float> rows(4 * job.planeWidth);
  std::vector<int16_t> integers(rows.size());
  for (size_t y = 0; y < job.planeHeight; ++y) {
    DecodedRows decoded = {.width = static_cast<int>(job.planeWidth), .row = static_cast<int>(y)};
    for (size_t slot = 0; slot < job.planeCount; ++slot) {
      float* const row = &rows[slot * job.planeWidth];
      for (size_t x = 0; x < job.planeWidth; ++x) {
        const uint16_t* const quad = &mosaic[step * (y * kSceneWidth + x)];
        // Slot 0 is G1 about its middle; slots 1, 2 and 3 are the sites below, to the right and
        // diagonally across, less G1 and halved. With G1 at 40960 slot 0 is 8192 / 65536 = 0.125,
        // and a neighbour at 24576 gives -16384 / 2 / 65536 = -0.125. So every value lies between
        // -0.5 and 0.5.
        row[x] = (slot == 0 ? quad[0] - 32768.0f : (quad[slot % 2 * kSceneWidth + slot / 2] - quad[0]) / 2.0f) / 65536;
      }
      int16_t* const integerRow = &integers[slot * job.planeWidth];
      // The same samples in fixed point, where 8192 stands for 1: 0.125 becomes 1024.
      std::transform(row, row + job.planeWidth, integerRow, [](float v) { return static_cast<int16_t>(v * 8192); });
      decoded.slots[slot] = job.wantsFloatSamples() ? static_cast<void*>(row) : integerRow;
    }
    // The row buffers are filled again for the next row, so the sink has to be done with them when
    // this returns.
    sink.putRows(decoded);
  }
}

void planesToPixels(benchmark::State& state, Variant variant) {
  const int threads = static_cast<int>(state.range(0));
  const ImageSize frame = {kSceneWidth, kSceneHeight};
  const ImageSize output = {frame.width >> variant.shift, frame.height >> variant.shift};
  const LutSet tables = tablesOf(variant);
  // Sixteen bytes a pixel leave room for four 32-bit floats, more than the formats benchmarked
  // here need.
  std::vector<uint8_t> pixels(output.width * output.height * 16);
  const ScopedThreadCount threadCount(threads);
  // This setting holds for the whole process and not just for this benchmark, which is why it is
  // put back after the loop.
  hwy::DisableTargets(variant.disabledTargets);
  for (auto _ : state) {
    // Every iteration finishes a new sink, filled anew. Building the job, the sink and its planes
    // is preparation and stays out of the time.
    state.PauseTiming();
    OutputJob job = {.lutSet = &tables,
                     .debFilter = variant.planeFilter,
                     .denoise = variant.denoise,
                     .sharpness = variant.sharpness,
                     .flashingPixelAdjust = variant.flashingPixelAdjust,
                     .interPlaneMode = 2,
                     .sampleEncoding = SampleEncoding::kSquareLaw65535,
                     .colorVersion = variant.colorVersion,
                     .highlightDesaturation = 1,
                     .maskLineAdjust = variant.seam,
                     .lensCorrection = variant.lens,
                     .lensCoefficients = {1, 0, -6, 0},
                     .gamma = {0.9f, 1.1f, 1.2f},
                     .gradeParameters = paintOf(variant, tables),
                     .outputBuffer = pixels.data(),
                     .outputFormat = variant.format};
    // The job above states no plane sizes, yet fillSink divides by the width. createFrameSink has
    // to set them, so it must come before the filling.
    const auto sink = createFrameSink(job, {output, frame, variant.shift == 1, variant.monochrome});
    fillSink(*sink, job);
    state.ResumeTiming();
    if (!sink->finish(nullptr)) state.SkipWithError("the finish failed");
  }
  // Zero allows all targets again. Otherwise the benchmarks registered after a WithoutAvx512 case
  // would run without those targets too.
  hwy::DisableTargets(0);
  reportAgainstYardstick(state, threads);
}

// One stage alone, on the scene's plain planes.
void correction(benchmark::State& state, void (*correct)(const BayerPlanes&)) {
  const int threads = static_cast<int>(state.range(0));
  const PlaneStore store(4, kSceneWidth / 2, kSceneHeight / 2);
  const BayerPlanes planes = BayerPlanes::of(store);
  const std::vector<uint16_t>& mosaic = sceneMosaic();
  const ScopedThreadCount threadCount(threads);
  for (auto _ : state) {
    // The stage works on the planes themselves, so they are filled again from the mosaic before
    // each run; otherwise later iterations would correct planes already corrected.
    state.PauseTiming();
    forEachRow(kSceneHeight, [&](size_t y) {
      // Splits the mosaic into four planes of half the width and height: the site at x = 5, y = 3
      // goes to row 1, column 2 of its plane.
      for (size_t x = 0; x < kSceneWidth; ++x) planes.ofSite(x, y).row(y / 2)[x / 2] = mosaic[y * kSceneWidth + x];
    });
    state.ResumeTiming();
    correct(planes);
  }
  reportAgainstYardstick(state, threads);
}

// Gives correctFrame the signature that `correction` expects, with the same control values and
// plane map on each run.
void everyFrameRepair(const BayerPlanes& planes) {
  correctFrame(planes, {.control = {15, 15, 15, 15}, .planeMap = {2, 1, 0, 3}}, false);
}

// The second argument becomes part of the benchmark's name, and the Variant is copied into each
// run. The thread count arrives separately, as range(0).
BENCHMARK_CAPTURE(planesToPixels, full, Variant{})->Apply(onOneAndEightThreads);
// Meant to be read beside `full`: the work is the same and only the permitted instruction sets
// differ. The versions 3 and 5 have such pairs as well.
BENCHMARK_CAPTURE(planesToPixels, fullWithoutAvx512, Variant{.disabledTargets = HWY_AVX3 | HWY_AVX3_DL})
    ->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, fullBgra8, Variant{.format = OUTPUT_BGRA8})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, fullHalfFloat, Variant{.format = OUTPUT_RGB_HALF})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, fullCdl, Variant{.cdl = true})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, fullHotPixels, Variant{.flashingPixelAdjust = 3})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, fullPlaneFilter, Variant{.planeFilter = true})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, fullSeam, Variant{.seam = true})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, fullLens, Variant{.lens = true})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, fullMonochrome, Variant{.monochrome = true})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, half, Variant{.shift = 1})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, quarter, Variant{.shift = 2})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version2, Variant{.colorVersion = 2})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version3, Variant{.colorVersion = 3})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version3WithoutAvx512,
                  Variant{.disabledTargets = HWY_AVX3 | HWY_AVX3_DL, .colorVersion = 3})
    ->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version3Filtered, Variant{.colorVersion = 3, .denoise = 3, .sharpness = 3})
    ->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version3Half, Variant{.shift = 1, .colorVersion = 3})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version3Quarter, Variant{.shift = 2, .colorVersion = 3})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version5, Variant{.colorVersion = 5})->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version5WithoutAvx512,
                  Variant{.disabledTargets = HWY_AVX3 | HWY_AVX3_DL, .colorVersion = 5})
    ->Apply(onOneAndEightThreads);
// Compared with `version5`, this shows what the knee, the multi-matrix and the detail add.
BENCHMARK_CAPTURE(planesToPixels, version5FullPaint, Variant{.colorVersion = 5, .fullPaint = true})
    ->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(planesToPixels, version5Half, Variant{.shift = 1, .colorVersion = 5})->Apply(onOneAndEightThreads);

// These time single stages on planes of full size, whereas the cases above time a whole finish
// that may include them.
BENCHMARK_CAPTURE(correction, planeFilterTwoStage, filterPlanesTwoStage)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(correction, planeFilterThreeStage, filterPlanesThreeStage)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(correction, seam, correctMaskLine)->Apply(onOneAndEightThreads);
BENCHMARK_CAPTURE(correction, frame, everyFrameRepair)->Apply(onOneAndEightThreads);

}  // namespace
}  // namespace k7z::bench
