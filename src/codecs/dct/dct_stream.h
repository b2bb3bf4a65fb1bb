// The layout of a 16x16 DCT stream: a frame header, then blocks of 128 x 16 samples in raster order. A block has a
// header and one entropy-coded segment for each of the four planes, which holds eight 16 x 16 sub-blocks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace k7z::dct {

constexpr int kPlaneCount = 4;
constexpr int kSubBlockSide = 16;
constexpr int kSubBlockSize = kSubBlockSide * kSubBlockSide;
constexpr int kSubBlocksPerBlock = 8;
constexpr int kBlockWidth = kSubBlocksPerBlock * kSubBlockSide;
constexpr int kBlockHeight = kSubBlockSide;

// In row order.
using QuantisationMatrix = std::array<uint8_t, kSubBlockSize>;

// A prefix code, looked up by the next `Bits` bits.
template <unsigned Bits>
struct CodeLookup {
  struct Entry {
    uint8_t length = 0;
    uint8_t symbol = 0;
  };
  std::array<Entry, size_t{1} << Bits> entries;
};

struct DctCodes {
  CodeLookup<6> dc;
  CodeLookup<10> ac;
  CodeLookup<6> run;
};

struct DctFrameHeader {
  int version = 0;  // 1 or 2.
  int width = 0;    // Of each plane.
  int height = 0;
  std::array<QuantisationMatrix, 2> matrices{};  // A and B.
  DctCodes codes;
};

// One plane of one block. Its bytes lie wholly inside the stream.
struct DctSegment {
  uint32_t offset = 0;  // From the start of the stream.
  uint16_t bitLength = 0;
  uint8_t matrix = 0;                                // Index into the header's matrices.
  std::array<uint8_t, kSubBlocksPerBlock> scales{};  // 1..224
};

struct DctBlock {
  uint16_t x = 0;  // Plane samples.
  uint16_t y = 0;
  uint16_t width = 0;  // Less than a whole block at the right and bottom edges.
  uint16_t height = 0;
  std::array<DctSegment, kPlaneCount> segments;
};

struct DctStream {
  std::span<const uint8_t> data;
  DctFrameHeader header;
  std::vector<DctBlock> blocks;  // Never empty.
};

// Reads the frame header and every block header. Nothing if any is malformed or reaches beyond the data.
std::optional<DctStream> parseDctStream(std::span<const uint8_t> data);

}  // namespace k7z::dct
