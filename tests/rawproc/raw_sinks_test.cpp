// The two sinks that make no picture.
#include <gmock/gmock.h>

#include <vector>

#include "rawproc/sinks/bayer_plane_sink.h"
#include "rawproc/sinks/fixed_point_sink_adapter.h"

namespace k7z::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// Four planes of 2x2 samples.
struct RawPlanes {
  // Declared before job, which takes its address, and job before sink, which is built from it. The
  // tests change job after the sink exists and expect the sink to follow.
  std::vector<uint16_t> samples = std::vector<uint16_t>(16, 7);
  OutputJob job = {.planeWidth = 2,
                   .planeHeight = 2,
                   .planeCount = 4,
                   .outputBuffer = samples.data(),
                   .outputFormat = OUTPUT_RAW_PLANES};
  BayerPlaneSink sink{job};
};

TEST(BayerPlaneSink, LaysThePlanesOutInOrderAndWritesNoOthers) {
  // The 9s lie outside the margins and must not appear. Row 2 less the top margin of 1 is the
  // second row of the output planes, which come as R, G1, B, G2. A sample s becomes (s + 0.5) *
  // 65536, so -0.25 gives 16384, and 0.5 is held at 65535.
  const float g1[] = {9, -0.5f, 0, 9}, b[] = {9, 0.25f, 0.5f, 9}, r[] = {9, -0.25f, -1, 9},
              g2[] = {9, 0.125f, 0.4999f, 9};
  const DecodedRows rows = {.slots = {g1, b, r, g2}, .width = 4, .row = 2, .margins = {.top = 1, .left = 1}};

  RawPlanes four;
  four.sink.putRows(rows);
  EXPECT_THAT(four.samples, ElementsAre(7, 7, 16384, 0, 7, 7, 0, 32768, 7, 7, 49152, 65535, 7, 7, 40960, 65529));

  RawPlanes three;
  three.job.planeCount = 3;
  three.sink.putRows(rows);
  EXPECT_THAT(three.samples, ElementsAre(7, 7, 16384, 0, 7, 7, 0, 32768, 7, 7, 49152, 65535, 7, 7, 7, 7));

  RawPlanes pixels;
  pixels.job.outputFormat = OUTPUT_RGB16;
  pixels.sink.putRows(rows);
  EXPECT_THAT(pixels.samples, Each(7));
}

TEST(FixedPointSinkAdapter, ScalesByItsMode) {
  const int32_t fixed[] = {1 << 24, -(1 << 24)};
  // In mode 0, 2^24 comes out 4096 above the middle, which is 1/16 as a float; modes 1 and 2
  // double that in turn. Mode 3 is refused and leaves the scale of mode 0.
  for (const auto& [mode, step] : {std::pair{0, 4096}, {1, 8192}, {2, 16384}, {3, 4096}, {5, 8192}}) {
    RawPlanes planes;
    FixedPointSinkAdapter adapter(planes.job, planes.sink);
    EXPECT_EQ(adapter.setFixedPointScale(mode), mode != 3);
    adapter.putRows({.slots = {nullptr, nullptr, fixed}, .width = 2});
    EXPECT_THAT(planes.samples, ElementsAre(32768 + step, 32768 - step, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7));
    EXPECT_TRUE(adapter.finish(nullptr));
  }
}

TEST(FixedPointSinkAdapter, FailsAJobThatWantsIntegers) {
  RawPlanes planes;
  planes.job.colorVersion = 2;
  EXPECT_FALSE(FixedPointSinkAdapter(planes.job, planes.sink).finish(nullptr));
}

}  // namespace
}  // namespace k7z::test
