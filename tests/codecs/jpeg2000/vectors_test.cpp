/*
 * Decodes stored JPEG 2000 streams and holds the planes against reference PGM pictures, then
 * against a second decode of the same stream. The name in a table row leads to both the stream and
 * its pictures, one for each number of discarded levels. The first test varies size, flips, sample
 * form and SIMD target within a tolerance. The second varies only slices and leftover memory, and
 * there the planes must be identical.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "j2k_decoding.h"
#include "runtime/buffer_pool.h"
#include "support/pgm.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

struct Vector {
  const char* name;
  int width;
  int height;
  int planes;
};

constexpr Vector kVectors[] = {
    {"basic16", 163, 91, 4}, {"basic12", 132, 70, 4},   {"guard0", 151, 101, 1},
    {"wide", 1025, 37, 1},   {"truncated", 161, 83, 4}, {"deep", 99, 67, 1},
    {"tiny", 7, 3, 4},       {"older53", 86, 78, 4},    {"older97", 150, 45, 4},
};

void PrintTo(const Vector& vector, std::ostream* out) { *out << vector.name; }

// In 16-bit codes.
double largestError(const J2kResult& result, const Pgm& pgm, uint8_t flips) {
  const auto width = size_t(result.width);
  const auto height = size_t(result.height);
  // The picture holds the planes one below the other and unflipped, so it is read straight through
  // while the plane's index is mirrored.
  size_t next = 0;
  double largest = 0;
  for (const std::vector<float>& plane : result.planes) {
    for (size_t y = 0; y < height; ++y) {
      for (size_t x = 0; x < width; ++x) {
        const double sample =
            plane[(flips & kFlipVertical ? height - 1 - y : y) * width + (flips & kFlipHorizontal ? width - 1 - x : x)];
        if (std::isnan(sample)) return INFINITY;
        // Samples run from -0.5 to 0.5, so 0 becomes code 32768, and 0.5 would become 65536
        // without the clamp.
        const double code = std::clamp(std::floor((sample + 0.5) * 65536), 0.0, 65535.0);
        largest = std::max(largest, std::abs(code - pgm.samples.at(next++)));
      }
    }
  }
  return largest;
}

class J2kVectors : public testing::TestWithParam<Vector> {};

TEST_P(J2kVectors, DecodeInEveryFormOnEveryTarget) {
  const auto [name, width, height, planes] = GetParam();
  const Bytes stream = j2kVector(name + std::string(".j2k"));
  for (const int discard : {0, 2}) {
    const Pgm pgm = readPgm("jpeg2000/" + std::string(name) + ".d" + std::to_string(discard) + ".pgm");
    // Division that rounds up: 163 samples at discard 2 give 162 / 4 + 1 = 41.
    const auto size = std::tuple((width - 1) / (1 << discard) + 1, (height - 1) / (1 << discard) + 1, size_t(planes));
    for (const uint8_t flips : Bytes{0, kFlipVertical, kFlipHorizontal, kFlipVertical | kFlipHorizontal}) {
      // Flips are carried by a tile table around the stream; without them the bare stream is
      // decoded.
      const Bytes part = flips ? withTileTable(width, height, flips, {{stream}}) : stream;
      for (const bool floats : {true, false}) {
        const J2kRequest request{width, height, planes, discard, floats};
        forEachSimdTarget([&](const char* target) {
          SCOPED_TRACE(testing::Message()
                       << target << " discard " << discard << " flips " << int{flips} << " floats " << floats);
          const J2kResult result = decodeJ2k(part, request).value();
          ASSERT_EQ(std::tuple(result.width, result.height, result.planes.size()), size);
          EXPECT_LE(largestError(result, pgm, flips), floats ? 1 : 5);
        });
      }
    }
  }
}

TEST_P(J2kVectors, SamplesDependOnNeitherSlicesNorOldMemory) {
  const auto [name, width, height, planes] = GetParam();
  const Bytes stream = j2kVector(name + std::string(".j2k"));
  J2kRequest request{width, height, planes};
  const J2kResult alone = decodeJ2k(stream, request).value();
  for (const SliceOrder order : {SliceOrder::kForward, SliceOrder::kBackward, SliceOrder::kConcurrent}) {
    // Four bytes of 0xFF make a NaN, which equals nothing, so a sample left over from an earlier
    // decode cannot pass the comparison.
    BufferPool::fillIdleBlocks(0xFF);
    request.threads = 7;
    request.order = order;
    EXPECT_TRUE(decodeJ2k(stream, request).value().planes == alone.planes);
  }
}

INSTANTIATE_TEST_SUITE_P(, J2kVectors, testing::ValuesIn(kVectors), testing::PrintToStringParamName());

}  // namespace
}  // namespace k7z::test
