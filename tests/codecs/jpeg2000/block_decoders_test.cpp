// Any bytes are a codeword, so random blocks reach every state of the coder and every shape of batch.
#include <gtest/gtest.h>

#include <random>

#include "codecs/jpeg2000/block_decoder.h"
#include "codecs/jpeg2000/lanes/lane_decoder.h"
#include "support/simd_targets.h"
#include "support/test_data.h"

namespace k7z::j2k {
namespace {

// The blocks hold raw pointers into pieces_ and storage_, so both get their full size up front,
// and a copy of this object would still point into the original.
class RandomBlocks {
 public:
  RandomBlocks(size_t count, uint8_t style, int maxHeight, int maxPlanes)
      : blocks_(count), pieces_(count), storage_(count) {
    for (size_t i = 0; i < count; ++i) {
      CodeBlock& block = blocks_[i];
      block.width = static_cast<uint16_t>(upTo(1) ? 64 : 1 + upTo(63));
      block.height = static_cast<uint16_t>(1 + upTo(maxHeight - 1));
      block.orientation = static_cast<Orientation>(upTo(3));
      block.style = style;
      block.planes = static_cast<uint8_t>(1 + upTo(maxPlanes - 1));
      block.passes = static_cast<uint8_t>(1 + upTo(passesOfPlanes(block.planes) - 1));
      // The pieces' passes add up to block.passes: single passes under kTerminateAll, otherwise
      // random shares, such as 3 + 1 + 1 for five. data() is taken after the loop because
      // push_back may move the pieces.
      for (int left = block.passes; left > 0; left -= static_cast<int>(pieces_[i].back().passes)) {
        pieces_[i].push_back(makePiece(style & kTerminateAll ? 1 : 1 + upTo(left - 1)));
        block.codedBytes += pieces_[i].back().length;
      }
      block.pieces = pieces_[i].data();
      block.pieceCount = static_cast<uint8_t>(pieces_[i].size());
      storage_[i].resize(block.storageSize());
      block.coefficients = storage_[i].data();
    }
    // Pieces hold offsets, so moving the bytes does no harm. Without spare capacity, a read past
    // the last codeword leaves the allocation, where a memory checker can notice it.
    bytes_.shrink_to_fit();
  }

  std::vector<test::Bytes> decodeOneByOne() {
    for (const CodeBlock& block : blocks_) decodeBlock(block, bytes_);
    return takeCoefficients();
  }

  // The size must be above zero, as the loop advances by it. The last batch may be shorter: 150
  // blocks in sevens end with a batch of 3.
  std::vector<test::Bytes> decodeInBatchesOf(size_t size) {
    for (size_t first = 0; first < blocks_.size(); first += size) {
      std::vector<const CodeBlock*> batch;
      for (size_t i = first; i < std::min(first + size, blocks_.size()); ++i) batch.push_back(&blocks_[i]);
      decodeInLanes(batch, bytes_);
    }
    return takeCoefficients();
  }

 private:
  int upTo(int largest) { return static_cast<int>(random_() % unsigned(largest + 1)); }

  // Often empty or too short, and rich in FF. No byte carries: only an encoder knows where a carry is legal.
  CodewordPiece makePiece(int passes) {
    const CodewordPiece piece{uint32_t(bytes_.size()), uint32_t(upTo(upTo(1) ? 3 : 200) * passes), uint32_t(passes)};
    const int oneFFIn = upTo(1) ? 8 : 500;
    for (uint32_t i = 0; i < piece.length; ++i) {
      // Looks across the piece boundary too. After FF a byte is at most 7F or, once in 41 times,
      // at least 90, which the arithmetic decoder takes for a marker and so for the end of its
      // data.
      const bool afterFF = !bytes_.empty() && bytes_.back() == 0xFF;
      const int marker = upTo(40) == 0 ? 0x90 : 0;
      bytes_.push_back(static_cast<uint8_t>(afterFF ? upTo(0x7F) | marker : upTo(oneFFIn) == 0 ? 0xFF : upTo(0xFF)));
    }
    return piece;
  }

  std::vector<test::Bytes> takeCoefficients() {
    std::vector<test::Bytes> all;
    for (const CodeBlock& block : blocks_) {
      test::Bytes& lines = all.emplace_back();
      for (size_t line = 0; line < block.height * block.coefficientBytes(); ++line)
        std::copy_n(block.coefficients + line * block.linePitch(), block.width, std::back_inserter(lines));
      // Overwrites the result, so that the next decoder cannot pass by leaving the previous one's
      // coefficients in place.
      std::fill_n(block.coefficients, block.storageSize(), 0xA5);
    }
    return all;
  }

  std::mt19937 random_{7};
  std::vector<CodeBlock> blocks_;
  std::vector<std::vector<CodewordPiece>> pieces_;
  std::vector<test::Bytes> storage_;
  test::Bytes bytes_;
};

TEST(J2kBlockDecoders, GiveTheSameCoefficients) {
  const struct {
    uint8_t style;
    int maxHeight;
    int maxPlanes;
  } cases[] = {
      {kCameraBlockStyle, 16, 5}, {kCameraBlockStyle, 16, 33}, {0, 64, 9},
      {kResetContexts, 13, 9},    {kTerminateAll, 13, 9},      {kVerticallyCausal, 13, 9},
  };
  for (const auto& [style, maxHeight, maxPlanes] : cases) {
    RandomBlocks blocks(150, style, maxHeight, maxPlanes);
    // The block-by-block result is computed once and serves as the reference for each target and
    // batch size.
    const std::vector<test::Bytes> expected = blocks.decodeOneByOne();
    SCOPED_TRACE(testing::Message() << "style " << int{style} << " planes " << maxPlanes);
    test::forEachSimdTarget([&](const char* target) {
      // One block fewer than there are lanes leaves a lane idle; the other size fills
      // kMaxLaneVectors whole vectors. The lane count is asked for inside the callback, as it may
      // differ between targets.
      for (const size_t size : {laneCount() - 1, kMaxLaneVectors * laneCount()})
        EXPECT_TRUE(blocks.decodeInBatchesOf(size) == expected) << target << " in batches of " << size;
    });
  }
}

}  // namespace
}  // namespace k7z::j2k
