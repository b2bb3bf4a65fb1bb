// The block is read as a GPU back-end reads it: by offset and width.
#include "color/grade/grade_parameters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace k7z {
namespace {

enum Width { kI16, kU16, kI32 };

// A run of neighbouring values of one width. The number of values sets how much is read, so three
// kI32 values at 0 cover bytes 0 to 11.
struct Field {
  size_t offset;
  Width width;
  std::vector<int32_t> values;
};

void expectFields(const GradeParameterBlock& block, const std::vector<Field>& fields) {
  // The cast compiles only while the block is exactly 508 bytes, which is where the 4-byte value
  // at 504 ends.
  const auto bytes = std::bit_cast<std::array<uint8_t, 508>>(block);
  for (const auto& [offset, width, values] : fields) {
    const size_t size = width == kI32 ? 4 : 2;
    std::vector<int32_t> seen(values.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      // The 32-bit values from 422 on are not aligned to 4 bytes, so they are copied rather than
      // read through a pointer. A 16-bit value fills only the low half of the zeroed int.
      std::memcpy(&seen[i], &bytes.at(offset + i * size), size);
      // Restores the sign: the two bytes of -64 first read as 65472. kU16 skips this, or 65535
      // would turn into -1.
      if (width == kI16) seen[i] = static_cast<int16_t>(seen[i]);
    }
    EXPECT_EQ(seen, values) << "at " << offset;
  }
}

// With false as the second argument, neither the settings nor the factor of 3 counts: the gains at
// 0 stay 4096 and the raised master black leaves 416 at zero.
TEST(GradeParameterBlock, WithoutARecordIsNeutral) {
  GradeSettings ignored;
  ignored.setBlack({.master = 5000});
  expectFields(buildGradeParameterBlock(ignored, false, 3),
               {{0, kI32, {4096, 4096, 4096}},
                {12, kI16, {0, 0, 0, 0, 0, 0}},
                {24, kI32, {0, 0, 0}},
                {36, kU16, {65535, 65535, 65535, 65535, 65535, 65535}},
                {48, kI32, {0, 65535, 0, 1024, 5000, 0, 1024, 32768, 1024}},
                {84, kI32, {0, 0, 4095, 0, 0}},
                {384, kI32, {0, 61440, 65535, 0, 0, 65535, 65535, 65535}},
                {416, kI16, {0, 0, 0}},
                {422, kI32, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 49152, 0, 65535, 0, 65535, 0, 65535, 20, 15}},
                {502, kI16, {0}},
                {504, kI32, {0}}});
}

// A saturation of one is written as 1023 here, against 1024 in the same places of the block
// without a record.
TEST(GradeParameterBlock, SectionsThatAreOffGiveTheLargestCodeNotUnity) {
  expectFields(buildGradeParameterBlock({}, true, 1),
               {{0, kI32, {4813, 4813, 4813}},
                {12, kI16, {-64, -64, -64, 0, 0, 0}},
                {36, kU16, {65535, 65535, 65535, 32767, 32767, 32767}},
                {48, kI32, {0, 65535, 1, 1023, 9830, 0, 1023, 45416, 1023}},
                {422, kI32, {0, 0, 0, 0, 0, 4095, 0, 0, 0, 0, 0, 65535, 0, 65535, 0, 0, 0, 65535, 32768, 32768}}});
}

// The gains at 0 are 4095 * 1.1753197 * 2 = 9626, ten times that for red at 20000 and a tenth for
// blue at -20000. Red black at 10000 is 0.033 * 65535 = 2163.
TEST(GradeParameterBlock, HoldsEachControl) {
  GradeSettings grade;
  grade.setWhiteGain(0, {.red = 20000, .blue = -20000});
  grade.setBlack({.red = 10000, .blue = -5000});
  grade.setFlare({.red = 9996, .blue = -10000}, true);
  grade.setKnee({.master = -10000, .red = 20000}, {.master = -10000, .blue = 20000}, true);
  grade.setWhiteClip({.green = 10000}, true);
  grade.setLowKeySaturation(20000, 0, true);
  grade.setKneeSaturation(2500, true);
  grade.setSaturation(30000, true);
  grade.setMultiMatrix({{{-5000, 10000}, {5000, -2500}}}, true);
  grade.setDetail(5000, 0, 0, true);
  expectFields(buildGradeParameterBlock(grade, true, 2),
               {{0, kI32, {96259, 9626, 963}},
                {18, kI16, {-1200, 0, 1200}},
                {24, kI32, {1, 1, 1}},
                {36, kU16, {16384, 62258, 62258, 31129, 31129, 4260}},
                {48, kI32, {1, 65535, 1, 2046, 2621, 1, 256, 45416, 3069}},
                {84, kI32, {1, 45055, 49151, -16384, 1023, 1, 49151, 53247, 16383, -256}},
                {404, kI32, {65535, 53015, 65535}},
                {416, kI16, {2163, 0, -1081}},
                {422, kI32, {1, 0, -2048, 0, -2048, 12285, -2048, 0, -2048, 0}},
                {486, kI32, {0, 65535, 16384, 16384}},
                {502, kI16, {0}},
                {504, kI32, {6553}}});

  // The other sections stay as set above. The first value at 422 goes from 1 to 2 for the extended
  // form, and the nine kernel weights after it still add up to about 4095.
  grade.setDetailExtended({.level = 5000, .limit = 2000, .white = -10000, .black = 10000, .crisp = -8000}, true, true);
  expectFields(buildGradeParameterBlock(grade, true, 2), {{422, kI32, {2, 308, 507, 308, 507, 836, 507, 308, 507, 308}},
                                                          {486, kI32, {14045, 65535, 716, 102}},
                                                          {502, kI16, {3071}},
                                                          {504, kI32, {102}}});
}

}  // namespace
}  // namespace k7z
