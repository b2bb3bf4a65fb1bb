/*
 * Feeds rows of unit-range RGB to a PixelWriter and compares the bytes in its output buffer.
 * Single pixels pin down rounding, clamping and NaN; a small picture then checks byte, plane and
 * row order in ten formats, with guard bytes on both sides. The expected picture is built
 * separately from codeAt, and complementTable shows which formats go through the table.
 */
#include "kernels/pixel_writer.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <vector>

#include "support/simd_targets.h"

namespace k7z::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the half-float table: any mapping will do that differs from the identity.
const uint16_t* complementTable() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> codes(65536);
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<uint16_t>(~i);
    return codes;
  }();
  return table.data();
}

Bytes writePixel(OutputFormatCode format, std::array<float, 3> rgb, size_t size) {
  alignas(16) uint8_t buffer[16] = {};
  RgbRow row{};
  row.span = {0, 0, 1};
  for (size_t c = 0; c < 3; ++c) row[c][0] = rgb[c];
  PixelWriter::create({.outputBuffer = buffer, .outputFormat = format}, 1, 1)->writeUnitValues(row, complementTable());
  return {buffer, buffer + size};
}

// Eight-bit output shifts the rounded 16-bit code and does not round again: 0.998 becomes 65404,
// whose high byte is 255, though 0.998 * 255 would round to 254. NaN becomes code 0 in the 16-bit
// formats but stays NaN in float output, which also keeps 0.5 exact.
TEST(PixelWriter, RoundsTo16BitsAndThenTakesTheHighBits) {
  const struct {
    OutputFormatCode format;
    std::array<float, 3> rgb;
    Bytes bytes;
  } cases[] = {
      {OUTPUT_RGB16, {1.7f, 0.5f, -0.2f}, {0xFF, 0xFF, 0x00, 0x80, 0, 0}},
      {OUTPUT_RGB16, {NAN, INFINITY, -INFINITY}, {0, 0, 0xFF, 0xFF, 0, 0}},
      {OUTPUT_RGB_HALF, {1, 0.5f, NAN}, {0, 0, 0xFF, 0x7F, 0xFF, 0xFF}},
      {OUTPUT_BGRA8, {0.998f, 0.5f, -0.2f}, {0, 128, 255, 255}},
      {OUTPUT_BGR8, {1.7f, 0.5f, 0.0038f}, {0, 128, 255}},
      {OUTPUT_RGB10_PACKED, {1, 1, 1}, {0xFF, 0xFF, 0xFF, 0xFC}},
      {OUTPUT_RGB10_PACKED, {1, 0.5f, 0}, {0xFF, 0xE0, 0, 0}},
      {OUTPUT_BGRA_FLOAT_BOTTOM_UP,
       {1.7f, 0.5f, -0.2f},
       {0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}},
      {OUTPUT_BGRA_FLOAT_BOTTOM_UP, {0, 0, NAN}, {0, 0, 0xC0, 0x7F}},
  };
  forEachSimdTarget([&](const char* target) {
    for (const auto& [format, rgb, bytes] : cases)
      EXPECT_EQ(writePixel(format, rgb, bytes.size()), bytes) << target << ", format " << format;
  });
}

constexpr size_t kWidth = 37, kHeight = 3, kGuard = 64;

// 41 exceeds the width and 523 is odd, so within a channel no two pixels share a code, even after
// wrapping to 16 bits. Neighbours differ by 523, enough to show in 8 bits.
uint16_t codeAt(size_t x, size_t y, size_t c) { return static_cast<uint16_t>((x + 41 * y) * 523 + c * 21001); }

// The whole buffer, a byte at a time.
Bytes expectedImage(OutputFormatCode format) {
  Bytes bytes;
  // Puts the lowest byte first and, with size 1, keeps only that byte. The packed word is
  // therefore passed as four shifted values, highest first.
  const auto put = [&](std::initializer_list<uint32_t> values, int size) {
    for (const uint32_t value : values)
      for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
  };
  // The same division makes the test's input, so the floats must match bit for bit.
  const auto unit = [](uint32_t code) { return std::bit_cast<uint32_t>(static_cast<float>(code) / 65535); };
  const bool bottomUp = format == 8 || format == 9 || format == 19 || format == 20;
  for (size_t plane = 0; plane < (format == 10 ? 3 : 1); ++plane) {
    for (size_t i = 0; i < kWidth * kHeight; ++i) {
      // In a bottom-up format the buffer begins with the last row: i = 0 is y = 2.
      const size_t x = i % kWidth, y = bottomUp ? kHeight - 1 - i / kWidth : i / kWidth;
      const uint32_t r = codeAt(x, y, 0), g = codeAt(x, y, 1), b = codeAt(x, y, 2);
      const uint32_t word = r >> 6 << 22 | g >> 6 << 12 | b >> 6 << 2;
      if (format == 8 || format == 13) put({b >> 8, g >> 8, r >> 8, 255}, 1);
      if (format == 9) put({unit(b), unit(g), unit(r), unit(65535)}, 4);
      if (format == 10) put({codeAt(x, y, plane)}, 2);
      if (format == 14 || format == 19) put({r, g, b}, 2);
      if (format == 15 || format == 20) put({~r, ~g, ~b}, 2);
      if (format == 16) put({b >> 8, g >> 8, r >> 8}, 1);
      if (format == 17) put({word >> 24, word >> 16, word >> 8, word}, 1);
    }
  }
  return bytes;
}

TEST(PixelWriter, EveryLayoutHoldsTheSamePictureAndNothingBeyondIt) {
  forEachSimdTarget([](const char* target) {
    for (const int code : {8, 9, 10, 13, 14, 15, 16, 17, 19, 20}) {
      const auto format = static_cast<OutputFormatCode>(code);
      Bytes expected = expectedImage(format);
      expected.insert(expected.begin(), kGuard, 0xA5);
      expected.insert(expected.end(), kGuard, 0xA5);
      Bytes actual(expected.size(), 0xA5);
      const auto writer =
          PixelWriter::create({.outputBuffer = &actual[kGuard], .outputFormat = format}, kWidth, kHeight);
      // Right to left, so that a piece which overran would spoil one that is written already.
      for (size_t y = 0; y < kHeight; ++y) {
        // The pieces cover 35..36, 3..34 and 0..2, which makes 37 pixels with short pieces at both
        // ends.
        for (const RowSpan span : {RowSpan{35, y, 2}, {3, y, 32}, {0, y, 3}}) {
          RgbRow row{};
          row.span = span;
          // The row is indexed from the start of the span, not of the picture. Each code divided
          // by 65535 must round back to itself in the writer.
          for (size_t i = 0; i < 3 * span.count; ++i) row[i % 3][i / 3] = codeAt(span.x + i / 3, y, i % 3) / 65535.0f;
          writer->writeUnitValues(row, complementTable());
        }
      }
      EXPECT_EQ(actual, expected) << target << ", format " << code;
    }
  });
}

}  // namespace
}  // namespace k7z::test
