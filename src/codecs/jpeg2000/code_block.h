// A code-block on its way from the packet reader through a block decoder to the synthesis.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace k7z::j2k {

// Bit 0: high-pass along the rows. Bit 1: high-pass along the columns.
enum Orientation : uint8_t { kLL, kHL, kLH, kHH };

// The flags of COD's block style. Predictable termination (0x10) is nothing to a decoder.
enum BlockStyle : uint8_t {
  kBypass = 0x01,
  kResetContexts = 0x02,
  kTerminateAll = 0x04,
  kVerticallyCausal = 0x08,
  kSegmentMarks = 0x20,
};

// Version 5 and 6 frames have this style.
constexpr uint8_t kCameraBlockStyle = kResetContexts | kTerminateAll | kVerticallyCausal;

// Passes count from 0, the clean-up pass of the block's top plane.
enum PassKind { kCleanUp, kSignificance, kRefinement };
constexpr PassKind kindOfPass(int pass) { return static_cast<PassKind>(pass % 3); }
constexpr int planesOfPasses(int passes) { return (passes + 4) / 3; }
constexpr int passesOfPlanes(int planes) { return 3 * planes - 2; }

// With the bypass, the arithmetic coder has only the first four planes and the clean-up passes.
constexpr bool isRawPass(uint8_t style, int pass) {
  return (style & kBypass) && pass >= 10 && kindOfPass(pass) != kCleanUp;
}
constexpr bool endsCodeword(uint8_t style, int pass) {
  return (style & kTerminateAll) || isRawPass(style, pass) != isRawPass(style, pass + 1);
}

// A codeword, or as much of one as a packet holds.
struct CodewordPiece {
  static constexpr uint32_t kMaxLength = (1 << 24) - 1;

  uint32_t offset;  // In the code-stream.
  uint32_t length : 24;
  uint32_t passes : 8;
};

// Planes below a block's first 30 are not decoded: a float could not show them.
constexpr int kMaxDecodedPlanes = 30;

struct CodeBlock {
  // A block decoder's result. A coefficient is a signed count of half steps of the lowest decoded plane, with the
  // mid-point of its interval already added. Most fit one byte, so they are kept as bytes, least significant first,
  // and each row holds one line of linePitch() for each byte: a frame's coefficients then stay in the last-level cache.
  uint8_t* coefficients = nullptr;

  CodewordPiece* pieces = nullptr;
  uint32_t codedBytes = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  Orientation orientation = kLL;
  uint8_t style = 0;
  uint8_t planes = 0;  // The band's less the missing ones.
  uint8_t passes = 0;  // 0: the block is all zeros and has neither pieces nor coefficients.
  uint8_t pieceCount = 0;
  uint8_t lengthBits = 3;  // The packet headers' Lblock.

  std::span<const CodewordPiece> codewordPieces() const { return {pieces, pieceCount}; }
  int decodedPasses() const { return std::min<int>(passes, passesOfPlanes(kMaxDecodedPlanes)); }
  int decodedPlanes() const { return planesOfPasses(decodedPasses()); }
  int undecodedPlanes() const { return planes - decodedPlanes(); }

  size_t coefficientBytes() const { return static_cast<size_t>(decodedPlanes() + 2 + 7) / 8; }  // Half step and sign.
  size_t linePitch() const { return (size_t{width} + 15) / 16 * 16; }
  size_t storageSize() const { return height * coefficientBytes() * linePitch(); }
  uint8_t* line(size_t y, size_t byte) const { return coefficients + (y * coefficientBytes() + byte) * linePitch(); }
};

}  // namespace k7z::j2k
