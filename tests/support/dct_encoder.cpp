/*
 * Encodes planes with a 16 x 16 DCT and variable-length codes. The encoder cuts each plane into
 * blocks of 128 x 16 samples, eight sub-blocks wide, transforms and quantises them and passes the
 * coefficients to dctPicture. That writes the header, matrices, code tables and blocks and wraps
 * them as a whole-frame picture. It can also be called directly with chosen coefficients.
 */
#include "support/dct_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

#include "support/clip/byte_writer.h"
#include "support/msb_bit_writer.h"
#include "support/whole_frame_part.h"

namespace k7z::test {
namespace {

using SubBlock = QuantisedDct::SubBlock;

struct Code {
  uint32_t bits;
  int length;
};

// Canonical codes of the given lengths: the shorter come first.
std::vector<Code> codesOfLengths(const std::vector<int>& lengths) {
  std::vector<Code> codes(lengths.size());
  uint32_t next = 0;
  // Doubling `next` adds a bit for the next length. Lengths {2, 2, 3, 3, 4, 6, 3} give 00, 01,
  // 100, 101, 1110, 111100 and, for the last symbol, 110.
  for (int length = 1; length <= 10; ++length, next *= 2)
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
      if (lengths[symbol] == length) codes[symbol] = {next++, length};
  return codes;
}

const std::vector<Code> kDcCodes = codesOfLengths({2, 2, 3, 3, 4, 6, 3});
// Two sets of nine: the first for a value right after another value, the second for one after a
// run of zeros.
const std::vector<Code> kAcCodes = codesOfLengths({2, 3, 4, 5, 4, 5, 6, 7, 8, 2, 4, 5, 6, 6, 8, 9, 10, 10});
const std::vector<Code> kRunCodes = codesOfLengths({1, 2, 3, 5, 5, 6, 6, 6, 6});

// Row-order positions by zigzag index.
const std::array<int, 256> kZigzag = [] {
  std::array<int, 256> order;
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, {}, [](int position) {
    const int row = position / 16;
    const int diagonal = row + position % 16;
    // Odd diagonals run downwards and even ones upwards, so the order starts 0, 1, 16, 32, 17, 2.
    return std::pair(diagonal, diagonal % 2 != 0 ? row : -row);
  });
  return order;
}();

int bitWidth(uint32_t value) { return 32 - std::countl_zero(value); }

void putCode(MsbBitWriter& out, Code code) { out.put(code.bits, code.length); }

void putRice(MsbBitWriter& out, uint32_t offset, int lowBits) {
  // The quotient is written as that many zeros and a one, then the low bits follow. Offset 13 with
  // 2 low bits becomes 0001 01.
  out.put(1, static_cast<int>(offset >> lowBits) + 1).put(offset, lowBits);
}

void putEscape(MsbBitWriter& out, uint32_t code, int leastBits) {
  // The number of leading zeros tells how far the code exceeds `leastBits`. The code must have at
  // least that many bits, or the count would be negative.
  out.put(0, bitWidth(code) - leastBits).put(code, bitWidth(code));
}

void putDcDifference(MsbBitWriter& out, int32_t difference) {
  const auto magnitude = static_cast<uint32_t>(std::abs(difference));
  // Symbol 0 covers 0..15, each further one doubles the range, and 6 takes everything from 512 on.
  // A difference of -40 gets symbol 2, offset 8 with 3 low bits, then the sign. Subtracting 384
  // from 512 leaves 128, the least number of 8 bits that the escape needs.
  const int symbol = std::clamp(bitWidth(magnitude) - 4, 0, 6);
  putCode(out, kDcCodes[symbol]);
  if (symbol == 6)
    putEscape(out, magnitude - 384, 8);
  else
    putRice(out, symbol == 0 ? magnitude : magnitude - (8u << symbol), std::max(symbol + 1, 2));
  // Zero has no sign bit.
  if (magnitude != 0) out.put(difference < 0, 1);
}

void putMagnitude(MsbBitWriter& out, const Code* codes, uint32_t magnitude) {
  // The magnitude must be at least 1. Values 1..4 have symbols of their own, 5..8 share symbol 4,
  // 9..16 share symbol 5, and from 65 on the escape is used. For 12 that is symbol 5 and offset 3
  // with 1 low bit.
  const int symbol = magnitude <= 4 ? static_cast<int>(magnitude) - 1 : std::min(bitWidth(magnitude - 1) + 1, 8);
  putCode(out, codes[symbol]);
  if (symbol == 8)
    putEscape(out, magnitude - 49, 5);
  else if (symbol >= 4)
    putRice(out, magnitude - 1 - (4u << (symbol - 4)), symbol - 4);
}

MsbBitWriter writeSegment(const std::array<SubBlock, 8>& subBlocks) {
  MsbBitWriter out;
  // The first coefficients go as differences from the sub-block to the left; the first sub-block
  // starts from 0.
  for (size_t k = 0; k < 8; ++k) putDcDifference(out, subBlocks[k][0] - (k > 0 ? subBlocks[k - 1][0] : 0));
  uint32_t run = 0;
  for (size_t position = 8; position < 2048; ++position) {
    // Interleaves the sub-blocks: the same zigzag index of all eight, then the next index.
    // High-frequency zeros thus join into long runs across sub-blocks.
    const int32_t value = subBlocks[position % 8][kZigzag[position / 8]];
    if (value == 0) {
      ++run;
      continue;
    }
    // The value comes before the length of the run that precedes it; the choice of table says
    // whether a run length follows. Zeros after the last value are not written.
    putMagnitude(out, &kAcCodes[run > 0 ? 9 : 0], static_cast<uint32_t>(std::abs(value)));
    out.put(value < 0, 1);
    if (run > 0) putMagnitude(out, kRunCodes.data(), run);
    run = 0;
  }
  // writeBlock stores the length in bits as a 16-bit number.
  if (out.bitCount() > 0xFFFF) throw std::invalid_argument("a DCT segment is too long");
  return out;
}

void writeBlock(clip::ByteWriter& out, const QuantisedDct::Block& block) {
  if (block.headerSize != 9) out.u8(block.headerSize).u8(block.matrixFlags);
  out.bytes(block.scales);
  std::vector<MsbBitWriter> segments;
  // The four lengths precede the data, so the segments are kept until their lengths are written.
  for (const auto& plane : block.coefficients) out.u16(segments.emplace_back(writeSegment(plane)).bitCount());
  for (const MsbBitWriter& segment : segments) out.bytes(segment.bytes());
}

// The sample that the decoder's curve turns into the 16-bit code.
double undoCurve(int code) {
  constexpr double kSamples[] = {-2048, -2047, -1000, -100, 0, 10, 100, 500, 1000, 2000, 2047};
  constexpr int kCodes[] = {0, 255, 16810, 31231, 32767, 32937, 34425, 40776, 48782, 64787, 65520};
  // The search is limited to 1..10, so there is always a knot on each side: code 0 uses the first
  // section, and codes above 65520 extend the last. Code 32852 lies halfway from 32767 to 32937
  // and gives 5.
  const auto i = std::lower_bound(kCodes + 1, std::end(kCodes) - 1, code) - kCodes;
  return kSamples[i - 1] + (kSamples[i] - kSamples[i - 1]) * (code - kCodes[i - 1]) / (kCodes[i] - kCodes[i - 1]);
}

using Samples = std::array<double, 256>;

// Transforms the rows and transposes.
Samples transformRows(const Samples& in) {
  // An orthonormal DCT basis, one frequency a row. A flat block of value v therefore gets a first
  // coefficient of 16 v after both passes.
  static const Samples kBasis = [] {
    Samples basis;
    for (int i = 0; i < 256; ++i)
      basis[i] =
          std::sqrt(i < 16 ? 1.0 / 16 : 1.0 / 8) * std::cos((2 * (i % 16) + 1) * (i / 16) * std::numbers::pi / 32);
    return basis;
  }();
  Samples out;
  for (size_t k = 0; k < 16; ++k)
    for (size_t row = 0; row < 16; ++row)
      out[16 * k + row] = std::inner_product(&in[16 * row], &in[16 * row] + 16, &kBasis[16 * k], 0.0);
  return out;
}

// Beyond the picture its edge is repeated.
SubBlock quantiseSubBlock(const CodecPlanes& source, size_t plane, uint32_t left, uint32_t top, int scale) {
  Samples samples;
  for (uint32_t i = 0; i < 256; ++i) {
    const size_t y = std::min(top + i / 16, source.height - 1);
    const int code = source.planes[plane][y * source.width + std::min(left + i % 16, source.width - 1)];
    // Differences between planes are linear around 32768, which becomes 0; plain samples go
    // through the inverse curve.
    samples[i] = source.interPlaneMode != 0 ? code / 16.0 - 2048 : undoCurve(code);
  }
  SubBlock quantised;
  // The second pass transforms the columns, and its transposition undoes that of the first.
  std::ranges::transform(transformRows(transformRows(samples)), quantised.begin(),
                         [&](double coefficient) { return static_cast<int32_t>(std::lround(coefficient / scale)); });
  return quantised;
}

}  // namespace

CodedPicture dctPicture(const QuantisedDct& quantised) {
  clip::ByteWriter out;
  out.zeros(16).u8(quantised.version).u8(0).u16(quantised.width).u16(quantised.height);
  out.u8(8).u8(0).u16(quantised.blocks.size()).u16(0).bytes(quantised.matrices[0]).bytes(quantised.matrices[1]);
  for (const auto* codes : {&kDcCodes, &kAcCodes, &kRunCodes})
    for (const Code code : *codes) out.u16(code.length << 12 | code.bits);
  for (const QuantisedDct::Block& block : quantised.blocks) writeBlock(out, block);

  CodedPicture picture = wholeFramePicture(PictureCodec::Dct, quantised.width, quantised.height, {.data = out.take()});
  picture.levels = 0;
  return picture;
}

FrameEncoder dctEncoder(const DctOptions& options) {
  return [options](const CodecPlanes& source) {
    constexpr size_t kSourcePlanes[] = {1, 3, 0, 2};  // the codec's order is G1, G2, R, B
    QuantisedDct quantised{
        .width = static_cast<int>(source.width), .height = static_cast<int>(source.height), .version = options.version};
    // With matrices of ones, the block's scale alone sets the quantisation.
    for (auto& matrix : quantised.matrices) matrix.fill(1);
    // Blocks go row by row, and partial ones are filled from the edge: a plane of 200 x 20 makes
    // four blocks.
    for (uint32_t y = 0; y < source.height; y += 16) {
      for (uint32_t x = 0; x < source.width; x += 128) {
        QuantisedDct::Block& block = quantised.blocks.emplace_back();
        block.headerSize = options.version == 1 ? 9 : 11;
        // Stored in one byte but used in full as the divisor, so the scale must be 1..255.
        block.scales = {static_cast<uint8_t>(options.scale)};
        for (size_t plane = 0; plane < 4; ++plane)
          for (uint32_t k = 0; k < 8; ++k)
            block.coefficients[plane][k] = quantiseSubBlock(source, kSourcePlanes[plane], x + 16 * k, y, options.scale);
      }
    }
    CodedPicture picture = dctPicture(quantised);
    picture.interPlaneMode = source.interPlaneMode;
    return picture;
  };
}

}  // namespace k7z::test
