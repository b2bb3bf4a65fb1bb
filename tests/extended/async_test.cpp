/*
 * Runs one pixel-repair scenario through the CPU and then the GPU decoder, and reads the chunks
 * that each job leaves in its container. A clip's own map, written with its file, travels as PM02,
 * and the list that the host sets through K7Z_ADA as PM01. The host list is state of the clip, so
 * the steps depend on their order.
 */
#include <gmock/gmock.h>

#include "support/host_job.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;

TEST(AsyncPixelFixes, BothListsTravelWithTheFrame) {
  const TempFolder folder;
  ClipDescription description = clipOfScene(chartScene, 128, 64);
  description.name = "P014_C001_0101AB";
  const Bytes atom = frameAtom(description);
  const HostClip unmapped(writeClip(description, folder / "unmapped"));
  description.name = "P014_C002_0101AB";
  description.pixelMap = ClipPixelMap{.points = {{80, 20}, {3, 41}}};
  const HostClip clip(writeClip(description, folder / "mapped"));

  const auto check = [&](const auto& decoder) {
    uint8_t enabled = 1;
    int32_t count = 3;
    // The picture is 128 by 64, so column 500 lies outside and is missing from PM01, while row 63
    // is the last one and stays.
    PixelFixRecord points[] = {{1, 40, 21}, {1, 500, 1}, {1, 7, 63}};
    HostJob sensorOnly(clip), both(clip), userOnly(unmapped);
    ASSERT_EQ(decoder.run(sensorOnly), STATUS_OK);
    EXPECT_THAT(sensorOnly.container().tags(), ElementsAre("IMGD", "RAW0", "PM02"));

    ASSERT_EQ(K7Z_ADA(clip, &enabled, &count, points, 1), STATUS_OK);
    // This job ran while the clip had only its own map. With the host's list added there is one
    // chunk more, and the same job is refused.
    EXPECT_EQ(decoder.submit(sensorOnly), STATUS_BAD_BUFFER);
    ASSERT_EQ(decoder.run(both.withBuffer(decoder.sizeFor(both), 4096 - 560)), STATUS_OK);
    const ContainerReader container = both.container();
    EXPECT_THAT(container.tags(), ElementsAre("IMGD", "RAW0", "PM01", "PM02"));
    EXPECT_THAT(container.words("PM01"), ElementsAre(40, 21, 7, 63));
    EXPECT_THAT(container.words("PM02"), ElementsAre(4, 0, testing::_, testing::_, 80, 20, 65535, 3, 41, 65535));
    EXPECT_EQ(floatAt(container.chunk("PM02"), 4), 0.007f);
    EXPECT_FALSE(both.wroteOutsideItsBuffer());

    // A frame in memory takes them from the clip that its job names.
    ASSERT_EQ(K7Z_ADA(unmapped, &enabled, &count, points, 1), STATUS_OK);
    ASSERT_EQ(decoder.run(userOnly.withBuffer(decoder.sizeFor(userOnly)), atom), STATUS_OK);
    EXPECT_THAT(userOnly.container().tags(), ElementsAre("IMGD", "RAW0", "PM01"));

    enabled = 0;
    // The next decoder's first job expects PM02 alone, which a list left switched on would break.
    ASSERT_EQ(K7Z_ADA(clip, &enabled, &count, nullptr, 1), STATUS_OK);
  };
  check(CpuDecoder());
  check(GpuDecoder());
}

}  // namespace
}  // namespace k7z::test
