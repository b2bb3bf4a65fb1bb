/*
 * Checks the clip record's byte layout, the clamp that brings it into range, and the snapping of
 * ISO speeds. Many fields are reached by byte offset, so moving one breaks these tests even if its
 * name stays. The clamp works in place: it must leave the defaults untouched, turn NaN into a
 * field's default and swap a curve that does not rise for the identity.
 */
#include "color/settings/processing_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "color/settings/iso.h"

namespace k7z {
namespace {

using RecordBytes = std::array<uint8_t, 400>;

float& floatAt(ClipProcessingRecord& record, size_t offset) {
  return *reinterpret_cast<float*>(reinterpret_cast<char*>(&record) + offset);
}

TEST(ProcessingRecord, DefaultsHaveNoPaddingAndSurviveTheClamp) {
  ClipProcessingRecord record = defaultProcessingRecord();
  // bit_cast compiles only if the record is exactly 400 bytes long. Comparing bytes below also
  // catches a zero that changed its sign, which == on floats would miss.
  const auto words = std::bit_cast<std::array<uint32_t, 100>>(record);
  const std::pair<size_t, uint32_t> integers[] = {{0, 5},   {4, 400}, {8, 0},    {12, 3},      {56, 800}, {64, 15},
                                                  {68, 1},  {72, 95}, {80, 685}, {132, 2},     {316, 1},  {364, 1},
                                                  {376, 0}, {380, 1}, {384, 3},  {388, 10000}, {392, 0},  {396, 0}};
  for (const auto& [offset, value] : integers) EXPECT_EQ(words[offset / 4], value) << offset;
  clampProcessingRecord(record);
  EXPECT_EQ(std::bit_cast<RecordBytes>(record), std::bit_cast<RecordBytes>(words));
}

TEST(ProcessingRecord, EveryFloatIsLimitedAndNanBecomesItsDefault) {
  const struct {
    size_t offset;
    float low, high, standard;
  } fields[] = {{16, 1700, 100000, 5600}, {20, -100, 100, 0}, {24, -7, 7, 0},  {28, 0, 10, 1},   {32, 0, 10, 1},
                {36, 0, 10, 1},           {40, 0, 4, 1},      {44, -1, 1, 0},  {48, -10, 10, 0}, {52, 0, 1, 0},
                {88, 0, 2.2f, 0.6f},      {104, 0, 1, 0.25f}, {152, -2, 2, 0}, {156, -8, 8, 0},  {180, 0, 1, 0.5f},
                {228, 0, 1, 0.75f},       {276, 0, 1, 1},     {280, -1, 1, 0}, {296, 0, 4, 1},   {312, 0, 2, 1},
                {320, -8, 8, 0},          {324, 0, 4, 1},     {328, 0, 2, 1},  {344, -1, 1, 0},  {360, 0, 4, 1}};
  for (const auto& [offset, low, high, standard] : fields) {
    // NaN fails ordinary comparisons, so limits alone would not catch it and it needs an answer of
    // its own.
    for (const auto& [given, expected] : {std::pair{-INFINITY, low}, {1e9f, high}, {NAN, standard}}) {
      ClipProcessingRecord record = defaultProcessingRecord();
      floatAt(record, offset) = given;
      clampProcessingRecord(record);
      EXPECT_EQ(floatAt(record, offset), expected) << offset;
    }
  }
}

TEST(ProcessingRecord, IntegersAreLimited) {
  ClipProcessingRecord record = defaultProcessingRecord();
  // 2^32 has a zero low word, so narrowing it to 32 bits before the clamp would give 0 instead of
  // 511. White starts at 512, so a clamped record keeps white above black.
  record.blackLevel = uint64_t{1} << 32;
  record.whiteLevel = 100;
  record.peakNits = 50;
  record.iso = 700;
  record.maskLineAdjust = 1;
  clampProcessingRecord(record);
  EXPECT_EQ(std::tuple(record.blackLevel, record.whiteLevel, record.peakNits, record.iso, record.maskLineAdjust),
            std::tuple(511u, 512u, 100u, 640u, 1));
  record.colorVersion = COLOR_VERSION_5;
  clampProcessingRecord(record);
  EXPECT_EQ(record.maskLineAdjust, 0);
}

TEST(ProcessingRecord, ACurveThatDoesNotRiseBecomesTheIdentity) {
  CurvePoints curve{{{0, 0.1f}, {0.2f, 0.2f}, {0.5f, 0.6f}, {0.75f, 0.75f}, {1.5f, 1}}};
  clampCurvePoints(curve);
  EXPECT_EQ(curve, (CurvePoints{{{0, 0.1f}, {0.2f, 0.2f}, {0.5f, 0.6f}, {0.75f, 0.75f}, {1, 1}}}));
  // The last point's x is 1 since the first clamp. Neither 1.2 nor its clamped value 1 lies below
  // that, so the whole curve is replaced.
  curve.points[3].x = 1.2f;
  clampCurvePoints(curve);
  EXPECT_EQ(curve, kIdentityCurve);
}

TEST(ProcessingRecord, HeadersAreChecked) {
  ClipProcessingRecord record = defaultProcessingRecord();
  // Null passes both header checks, so a true answer does not mean that there is a record to read.
  EXPECT_TRUE(checkProcessingRecordHeader(&record) && checkProcessingRecordHeader(nullptr));
  record.size = 399;
  EXPECT_FALSE(checkProcessingRecordHeader(&record));
  const ExposureBlendRecord good{1, 16}, old{0, 16};
  EXPECT_TRUE(checkBlendRecordHeader(&good) && checkBlendRecordHeader(nullptr) && !checkBlendRecordHeader(&old));
}

TEST(Iso, SnapsToTheNearestAndTheLowerOfEquals) {
  // 90 is midway between 80 and 100 and takes 80, while 1441 is just past 1440, the middle of 1280
  // and 1600. The last value would become 800 if cut to 32 bits.
  const std::pair<uint64_t, int> cases[] = {{0, 50},      {90, 80},         {1280, 1280},
                                            {1441, 1600}, {5000000, 25600}, {(uint64_t{1} << 32) + 800, 25600}};
  for (const auto& [iso, standard] : cases) EXPECT_EQ(nearestStandardIso(iso), standard) << iso;
  EXPECT_FLOAT_EQ(snapIso(30).stops, std::log2(0.6f));
}

TEST(Iso, TheFirstCamerasSeriesTakesUpExposure) {
  // The result keeps iso * 2^stops: 800 * 2^0.5 is about 1131, and log2(1131 / 1000) = 0.178 is
  // left over at 1000. With 1e9 stops that product overflows, and the input comes back unchanged.
  const std::tuple<int32_t, float, SnappedIso> cases[] = {{800, 0.5f, {1000, 0.178f}},
                                                          {64, 0, {50, 0.356f}},
                                                          {3000, 0, {2000, 0.585f}},
                                                          {5000, 0, {5000, 0}},
                                                          {320, 1e9f, {320, 1e9f}}};
  for (const auto& [iso, exposure, expected] : cases) {
    EXPECT_EQ(snapIsoToStandard(iso, exposure).iso, expected.iso);
    EXPECT_NEAR(snapIsoToStandard(iso, exposure).stops, expected.stops, 1e-3);
  }
  // The unit is not a full stop: log2(1280 / 800) is about 0.68, or two steps of a third.
  EXPECT_FLOAT_EQ(isoStopsFromReference(800, 1280), 2);
}

}  // namespace
}  // namespace k7z
