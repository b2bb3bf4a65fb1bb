/*
 * Checks the colour version 4 output kernel against a model in double precision. The model
 * functions follow the stages in order: linearize, balance clipped highlights, apply the matrix
 * and log curve, then the creative look. The fixture owns the tables, planes, buffer and job; a
 * test changes these, composes the stages it expects into one function, and expectOutput compares
 * the result on each SIMD target. Other tests cover the two paths taken at larger highlight
 * amounts, and the failures that must come back as false.
 */
#include "rawproc/output/output_kernel_v4.h"

#include <gtest/gtest.h>

#include <cmath>

#include "color/tables/lut_set.h"
#include "rawproc/highlights/highlight_reconstructor.h"
#include "rawproc/output/output_stage.h"
#include "rgb16_buffer.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

constexpr ImageSize kSize = {509, 40};

// Leaves ratios from the knee upwards alone and bends lower ones so that they reach 0 at -1
// instead of going negative. Value and slope both match at the knee. With knee 0.5, a ratio of 0
// gives 0.5 * (1 / 1.5)^3, about 0.148.
double kneeCurve(double ratio, double knee) {
  return ratio >= knee ? ratio : ratio < -1 ? 0 : knee * std::pow((ratio + 1) / (1 + knee), (1 + knee) / knee);
}

Vec3d modelLinear(const OutputJob& job, Vec3d v) {
  if (job.interPlaneMode != 0)
    for (const size_t c : {0, 2}) v[c] = std::clamp(v[1] + 2 * v[c] - 65536, 0.0, 65535.0);
  return v * v / 65535;
}

// When a channel exceeds its clip level, the others are raised by the same factor. With levels
// (0.8, 1, 0.6), the input (60000, 30000, 30000) becomes (75000, 30000, 50000) after division; the
// first is limited to 65535, and the factor 75000 / 65535 gives about (60000, 34333, 34333). Black
// is returned as it is, because the factor would be 0 / 0.
Vec3d modelBalance(const LutSet& tables, const Vec3d& v) {
  const Vec3d levels(tables.clipLevels), free = v / levels;
  const Vec3d limited = free.map([](double x) { return std::min(x, 65535.0); });
  return limited.max() > 0 ? limited * (free.max() / limited.max()) * levels : v;
}

Vec3d modelEncode(const OutputJob& job, Vec3d v, double scale) {
  // The pedestal of 64 that the fixture puts into the matrix offset comes off again before any
  // ratio is formed.
  v = Matrix3d(job.lutSet->matrix.linear) * v + Vec3d(job.lutSet->matrix.offset) - Vec3d::all(64);
  const double most = v.max(), least = v.min() / most;
  // Each channel is bent on its own, relative to the largest, which has ratio 1 and therefore
  // stays put.
  if (most > 0 && !job.linearSamples) v = v.map([&](double x) { return most * kneeCurve(x / most, 0.05); });
  if (most > 0 && job.linearSamples && most - v.min() >= 1 && std::ranges::count(v, most) == 1) {
    // Linear samples instead share one factor k, which shrinks each channel's distance from the
    // largest so that the smallest lands on the knee curve. For (0, 500, 1000) the knee is 0.5 and
    // k is about 0.852, giving about (148, 574, 1000).
    const double k = (1 - kneeCurve(least, v[2] == most ? 0.5 : 0.05)) / (1 - least);
    v = v.map([&](double x) { return most * (1 - (1 - x / most) * k); });
  }
  return v.map([&](double linear) {
    const double x = linear * scale / 65535 + 0.01;
    // Both branches are 0 at x = 0 with nearly the same slope, since 0.224282 * 155.97533 / ln 10
    // is about 15.1927.
    return x >= 0 ? 0.224282 * std::log10(155.97533 * x + 1) : 15.192687 * x;
  });
}

Vec3d modelLook(const OutputJob& job, Vec3d v) {
  const LutSet& tables = *job.lutSet;
  for (size_t c = 0; c < 3 && tables.curvesEnabled; ++c) {
    v[c] = v[c] * job.gain[c] + job.lift[c];
    // Zero and negative values skip the power, as a fractional exponent would turn a negative base
    // into NaN.
    if (v[c] > 0) v[c] = std::pow(v[c], job.gamma[c]);
  }
  if (tables.matrix3Enabled) v = (Matrix3d(tables.matrix3) * v).map([](double x) { return std::clamp(x, 0.0, 1.0); });
  return tables.lut3dEnabled ? Vec3d(tables.lut3d->lookup(Vec3(v))) : v;
}

class KernelV4 : public testing::Test {
 protected:
  KernelV4() {
    // Not linear in any direction, so that a wrong corner or weight shows.
    auto lattice = std::make_shared<Lut3D>(kOutputLatticeEdge);
    lattice->transform([](const Vec3& v) {
      return Vec3{0.5f + 0.5f * std::sin(6 * v[0] * v[1]), v[1] * v[2] + v[0] * v[0] / 4,
                  std::sin(3 * v[2]) * (1 - v[0])};
    });
    tables.lut3d = lattice;
    // Odd rows span the full code range, while even rows stay below 12000 to give the shadows more
    // samples.
    fillPlanes([](int x, int y, int c) { return noiseAt(x, y, y % 2 ? 65536 : 12000, c); });
  }

  void fillPlanes(const std::function<double(int x, int y, int c)>& sample) {
    for (int c = 0; c < 3; ++c)
      Grid(kSize.width, kSize.height, [&](int x, int y) { return sample(x, y, c); }).copyTo(store[c]);
  }

  // Reads the stored planes, so any call to fillPlanes has to come first. The result is rounded to
  // nearest by adding a half before floor.
  RgbGrids model(const std::function<Vec3d(Vec3d)>& pipeline) const {
    const auto channel = [&](size_t c) {
      return Grid(kSize.width, kSize.height, [&](int x, int y) {
        const Vec3d samples(store[0].row(y)[x], store[1].row(y)[x], store[2].row(y)[x]);
        return std::floor(std::clamp(pipeline(samples)[c], 0.0, 1.0) * 65535 + 0.5);
      });
    };
    return {channel(0), channel(1), channel(2)};
  }

  void expectOutput(const RgbGrids& expected, double tolerance) {
    forEachSimdTarget([&](const char* target) {
      ASSERT_TRUE(runOutputStage(job, source));
      EXPECT_LE(largestDifference(buffer.pixels(), expected), tolerance) << target;
    });
  }

  LutSet tables = {
      .matrix = withBlackAndPedestal({{1.6f, -0.5f, -0.1f}, {-0.3f, 1.5f, -0.2f}, {0.1f, -0.7f, 1.6f}}, 512, 64),
      .clipLevels = {0.8f, 1, 0.6f},
      .scale = 7,
      .matrix3 = saturationMatrixAroundLuma({0.2f, 0.7f, 0.1f}, 1.3f)};
  const PlaneStore store{3, kSize.width, kSize.height};
  const PlaneSource source{store[0], store[1], store[2]};
  Rgb16Buffer buffer{kSize};
  // The highlight amount of 0.001f still selects the ordinary path; 0.0011f, used in a test below,
  // already leaves it. The job takes the buffer's address, so the buffer must be declared before
  // it.
  OutputJob job = {.lutSet = &tables,
                   .sampleEncoding = SampleEncoding::kSquareLaw65535,
                   .colorVersion = 4,
                   .highlightAmount = 0.001f,
                   .lift = {0.02f, -0.15f, 0},
                   .gamma = {1.3f, 1.1f, 1},
                   .gain = {1.2f, 1, 0.9f},
                   .outputBuffer = buffer.data(),
                   .outputFormat = OUTPUT_RGB16};
};

TEST_F(KernelV4, AgreesWithThePlainModel) {
  const struct {
    int32_t interPlaneMode;
    bool linearSamples, cdl, saturation, lut;
  } cases[] = {{0, false, false, false, false}, {1, true, false, false, false}, {0, true, true, false, false},
               {0, false, false, true, false},  {0, false, false, false, true}, {1, false, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    job.interPlaneMode = c.interPlaneMode;
    job.linearSamples = c.linearSamples;
    tables.curvesEnabled = c.cdl;
    tables.matrix3Enabled = c.saturation;
    tables.lut3dEnabled = c.lut;
    // The lattice lookup is allowed a difference of 3 codes, the other stages 1.
    expectOutput(
        model([&](Vec3d v) { return modelLook(job, modelEncode(job, modelBalance(tables, modelLinear(job, v)), 7)); }),
        c.lut ? 3 : 1);
  }
}

TEST_F(KernelV4, EncodesBlackAndMidGreyWithTheGradeOff) {
  // With black at 1000, the sample 6000 leaves 5000, which the scale turns into 0.18. The curve at
  // 0.19 is one third, or code 21845. The sample 1000 leaves 0, and the curve at 0.01 gives code
  // 6000.
  tables = {.matrix = withBlackAndPedestal(Matrix3::identity(), 1000, 64),
            .clipLevels = Vec3::all(1),
            .scale = 0.18f * 65535 / 5000};
  job.sampleEncoding = SampleEncoding::kLinear;
  fillPlanes([](int x, int, int) { return x % 2 ? 6000 : 1000; });
  expectOutput(model([](Vec3d v) { return Vec3d::all(v[0] == 1000 ? 6000 : 21845) / 65535; }), 0);
}

TEST_F(KernelV4, AnAmountWithoutAReconstructorAppliesTheLookAlone) {
  job.highlightAmount = 0.0011f;
  // The expected values are the raw samples over 65535, so this setting must have no effect on
  // this path, and neither must the square law.
  job.interPlaneMode = 1;
  expectOutput(model([](Vec3d v) { return v / 65535; }), 0);
  tables.curvesEnabled = tables.matrix3Enabled = tables.lut3dEnabled = true;
  expectOutput(model([&](Vec3d v) { return modelLook(job, v / 65535); }), 3);
}

TEST_F(KernelV4, AReconstructionEndsInScaledLogCodesWithoutTheLook) {
  job.highlightAmount = 4;
  job.interPlaneMode = 1;
  tables.curvesEnabled = tables.matrix3Enabled = tables.lut3dEnabled = true;
  tables.clipLevels = Vec3::all(1.01f);  // Nothing is rebuilt.
  HighlightReconstructor reconstructor(kSize);
  job.highlightReconstructor = &reconstructor;
  // 28 is four times the tables' scale of 7. The look switches are on, yet the model omits
  // modelLook, because this path must ignore them.
  expectOutput(model([&](Vec3d v) { return modelEncode(job, modelLinear(job, v), 28); }), 1);
}

TEST_F(KernelV4, FailsWithoutWritingWhenItLacksATableOrALayout) {
  for (const int format : {11, 12, 18, 21, 255, int{OUTPUT_RGB_HALF}}) {
    job.outputFormat = static_cast<OutputFormatCode>(format);
    EXPECT_FALSE(runOutputStage(job, source)) << format;
  }
  // A valid format is restored so that the missing lattice is the only reason left to fail.
  job.outputFormat = OUTPUT_RGB16;
  tables.lut3dEnabled = true;
  tables.lut3d = nullptr;
  EXPECT_FALSE(runOutputStage(job, source));
  // Comes last so that it covers all the refused runs above: none may have written a pixel.
  EXPECT_TRUE(buffer.untouched());
}

TEST_F(KernelV4, FailsWhenATileDoes) {
  struct ExhaustedSource : ImageSource {
    using ImageSource::ImageSource;
    // The exception must not escape from runOutputStage, which has to report it as false.
    void readTile(const Tile&, RowReceiver) const override { throw std::bad_alloc(); }
  };
  EXPECT_FALSE(runOutputStage(job, ExhaustedSource(kSize)));
}

}  // namespace
}  // namespace k7z::test
