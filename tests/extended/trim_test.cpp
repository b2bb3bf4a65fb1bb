#include <gtest/gtest.h>

#include "support/host_clip.h"
#include "support/host_trim.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

TEST(TrimToAnotherFilter, ChangesTheCalibrationAndNotThePicture) {
  ClipDescription take = clipOfScene(chartScene, 128, 64);
  take.frameCount = 3;
  take.tags.raw(0x3000 | 149, {1, 1});  // The filter is interchangeable.
  const TempFolder folder, target;
  const HostClip source(writeClip(take, folder.path()));
  EXPECT_EQ((HostTrim{.colorScienceSet = 201}.start(source, target.path())), 15u);
  ASSERT_EQ((HostTrim{.last = 2, .colorScienceSet = 104}.run(source, target.path())), TRIM_FINISHED);

  const HostClip clip(target / "A001_C001_0101AB_001.K7Z");
  EXPECT_EQ(clip.text("sensor_olpf_name"), "WARM SHADE-GLOW");
  EXPECT_EQ(clip.text("iso"), source.text("iso"));
  // The block has grown, so the checksums hold only if the picture has moved with it.
  EXPECT_EQ(K7Z_ADC(clip, 2), STATUS_OK);
  Picture before(source, DECODE_HALF_RES_PREMIUM, PIXEL_RGB_HALF);
  Picture after = before;
  ASSERT_EQ(before.decode(source, 2), STATUS_OK);
  ASSERT_EQ(after.decode(clip, 2), STATUS_OK);
  EXPECT_NE(after.patch(2, 0, kChartColumns, kChartRows), before.patch(2, 0, kChartColumns, kChartRows));
}

}  // namespace
}  // namespace k7z::test
