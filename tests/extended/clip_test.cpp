/*
 * Checks what a host can read from or set on an open clip: items of a data track, pixel fixes and
 * the names of colour science sets. Each test writes a small clip into a temporary folder and
 * opens it through the library. Parameters such as size and count go in and come out, so what one
 * call leaves behind is often the input that the next call is tested with.
 */
#include <gmock/gmock.h>

#include "support/host_clip.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

TEST(DataTrack, ItemsAreReadIntoAlignedPages) {
  const TempFolder folder;
  const HostClip clip(writeClip({.pictures = {noisePicture(PictureCodec::Jpeg2000, 1)},
                                 .tracks = {{.code = "GPS0", .items = {bytesOf("first")}},
                                            {.code = "LENS", .items = {bytesOf("near"), bytesOf("far")}}}},
                                folder.path()));
  uint32_t type = 0;
  uint64_t size = 0;
  EXPECT_TRUE(K7Z_ACV(clip, &type));
  EXPECT_EQ(nameOfCode(type), "LENS");
  EXPECT_EQ(K7Z_ACW(clip, &size), 2u);
  EXPECT_EQ(size, 512u);

  alignas(4096) static char page[8192];
  // Size still holds the 512 that K7Z_ACW gave, which is refused although the item has only three
  // bytes. A capacity of 4096 at an aligned address is accepted, and size then becomes the item's
  // length, 3.
  EXPECT_EQ(K7Z_ACX(clip, 1, page, &size), STATUS_BAD_BUFFER);
  size = 4096;
  EXPECT_EQ(K7Z_ACX(clip, 1, page + 16, &size), STATUS_BAD_BUFFER);
  EXPECT_EQ(K7Z_ACX(clip, 2, page, &size), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(K7Z_ACX(clip, 1, page, &size), STATUS_OK);
  EXPECT_EQ(std::string(page, size), "far");
}

TEST(PixelFixes, RepairAStuckSiteAndOutliveTheirReplacement) {
  const TempFolder folder;
  const auto grey = [](double, double) { return Light{0.18, 0.18, 0.18}; };
  SensorMosaic mosaic = photograph(grey, 128, 64);
  for (const size_t x : {40, 80}) mosaic.samples[20 * 128 + x] = 40000;
  ClipDescription description = clipOfMosaic(mosaic, jpeg2000Encoder());
  description.name = "P001_C001_0101AB";
  description.pixelMap = ClipPixelMap{.points = {{80, 20}}};
  const std::string path = writeClip(description, folder.path());

  // Counts the two damaged sites that still stand out, by comparing their green with 1.5 times
  // that of an undamaged pixel of the even grey field. The flashing pixel adjustment is off, so
  // that it cannot hide a site that the lists miss.
  const auto stuckSites = [](ClipHandle* clip) {
    ClipProcessingRecord settings{.version = 5, .size = 400};
    K7Z_AAO(clip, &settings);
    settings.flashingPixelAdjust = FLASHING_PIXEL_OFF;
    Picture picture(clip, DECODE_FULL_RES_PREMIUM, PIXEL_RGB_HALF);
    EXPECT_EQ(picture.decode(clip, 0, &settings), STATUS_OK);
    const double limit = 1.5 * picture.at(10, 10)[1];
    return (picture.at(40, 20)[1] > limit) + (picture.at(80, 20)[1] > limit);
  };
  const HostClip editor(path);
  const HostClip earlier(path);
  uint8_t enabled = 1;
  int32_t count = 3;
  // Only {1, 40, 20} is kept, as the reading below shows: the first point has a leading 2 and the
  // last a negative column.
  PixelFixRecord points[] = {{2, 1, 1}, {1, 40, 20}, {1, -4, 20}};
  EXPECT_EQ(K7Z_ADA(editor, &enabled, &count, nullptr, 1), STATUS_INVALID_PARAMETER);
  ASSERT_EQ(K7Z_ADA(editor, &enabled, &count, points, 1), STATUS_OK);
  const HostClip later(path);
  // The clip's own map repairs column 80 in each handle, so the count tells whether the host's
  // list repairs column 40. The list reaches a handle opened after it was set, but not the one
  // opened before.
  EXPECT_THAT((std::vector{stuckSites(earlier), stuckSites(editor), stuckSites(later)}), testing::ElementsAre(1, 0, 0));

  // Count is still 3 while the list has one point, and that is refused. Asking with a null list
  // first gives the count to read with.
  EXPECT_EQ(K7Z_ADA(later, &enabled, &count, points, 0), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(K7Z_ADA(later, &enabled, &count, nullptr, 0), STATUS_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(K7Z_ADA(later, &enabled, &count, points, 0), STATUS_OK);
  EXPECT_THAT(points[0], testing::FieldsAre(1, 40, 20));

  enabled = 0;
  // Switching off ignores the count, so 1000 with a null list passes here, though a null list was
  // refused when switching on.
  count = 1000;
  EXPECT_EQ(K7Z_ADA(editor, &enabled, &count, nullptr, 1), STATUS_OK);
  EXPECT_EQ(stuckSites(editor), 1);
}

TEST(ColorScienceSets, EachListedSetHasACodeAndAName) {
  const TempFolder folder;
  ClipDescription description{.pictures = {noisePicture(PictureCodec::Jpeg2000, 1)}};
  description.tags.raw(0x3000 | 149, {1, 1});  // The filter is interchangeable.
  const HostClip clip(writeClip(description, folder.path()));
  const auto count = static_cast<int32_t>(K7Z_ACT(clip, SENSOR_COLOR_SCIENCE_SETS));
  ASSERT_GT(count, 1);
  for (int32_t index = -1; index <= count; ++index) {
    // Starts at -1 because an index outside the list must write 0; a call that leaves code
    // untouched fails the check below.
    int32_t code = -1;
    const bool named = K7Z_ACU(clip, index, &code) != nullptr;
    EXPECT_EQ(named, index >= 0 && index < count) << index;
    EXPECT_EQ(code != 0, named);
  }
}

}  // namespace
}  // namespace k7z::test
