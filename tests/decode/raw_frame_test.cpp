/*
 * Builds frame and pixel map atoms in memory, alters or shortens them, and checks what the parsers
 * make of them: the exposure mode taken from a frame header, and the list of points taken from a
 * map.
 */
#include "decode/raw/raw_frame.h"

#include <gtest/gtest.h>

#include "decode/clip/pixel_fix_list.h"
#include "metadata/metadata_store.h"
#include "support/clip_builder.h"

namespace k7z::test {
namespace {

TEST(RawFrame, ItsFlagsAndVersionGiveTheExposureMode) {
  constexpr size_t kFlagsAt = 92;
  const struct {
    uint16_t version;
    uint8_t flags;
    int32_t mode;
  } cases[] = {{0x601, 1, 0}, {0x601, 2, 1}, {0x601, 3, 2}, {0x602, 3, 3}};
  for (const auto& c : cases) {
    Bytes atom = frameAtom({.pictures = {noisePicture(PictureCodec::Wavelet, 1)}, .version = c.version});
    // Replaces the two lowest bits and keeps the other six as the builder wrote them. The same
    // bits 3 mean mode 2 in version 0x601 but mode 3 in 0x602.
    atom[kFlagsAt] = (atom[kFlagsAt] & ~3) | c.flags;
    VideoFrame frame;
    ASSERT_EQ(parseHeaderFromMemory(atom, frame), STATUS_OK);
    Bytes codecInput(frame.codecInputCapacity());
    frame.codestreamBuffer = codecInput;
    ClipInfo info;
    MetadataStore store;
    ASSERT_TRUE(applyHeaderToClipInfo(frame, info, store, 0));
    EXPECT_EQ(info.look.exposureMode, c.mode);
  }
}

TEST(RawFrame, APixelMapAtomGivesThePointsInsideTheFrame) {
  ClipDescription clip{.pictures = {noisePicture(PictureCodec::Jpeg2000, 1)},
                       .pixelMap = ClipPixelMap{{{4, 6}, {40, 6}}}};
  const Bytes atom = pixelMapAtom(clip);
  const auto list = buildPixelFixListFromAtom(atom, 32, 32);
  ASSERT_TRUE(list);
  // The point at x = 40 lies outside the 32 by 32 frame and is dropped, so just {4, 6} is left.
  ASSERT_EQ(list->sensorPoints().size(), 1u);
  EXPECT_EQ(list->sensorPoints()[0].x, 4);
  // A map cut short gives no list at all, not a list of the points that were still whole.
  for (const size_t length : {7, 60}) EXPECT_FALSE(buildPixelFixListFromAtom(std::span(atom).first(length), 32, 32));
  clip.pixelMap->points.clear();
  // An intact map without points gives no list either, so callers cannot tell it from a damaged
  // one by the result.
  EXPECT_FALSE(buildPixelFixListFromAtom(pixelMapAtom(clip), 32, 32));
}

}  // namespace
}  // namespace k7z::test
