// Shares code-blocks out between the two block decoders, in batches that threads take one at a time.
#pragma once

#include <span>
#include <vector>

#include "codecs/jpeg2000/code_block.h"

namespace k7z::j2k {

// A block that has passes and room for its coefficients. Sorting these brings together the blocks that share a batch
// best, and puts the longest work first.
class RankedBlock {
 public:
  explicit RankedBlock(const CodeBlock& block);

  const CodeBlock* block() const { return block_; }
  bool operator<(const RankedBlock& other) const { return rank_ > other.rank_; }

  // Blocks of one batch have the same.
  uint64_t kind() const { return rank_ >> kKindShift; }
  bool inLanes() const { return kind() != kGeneralKind; }
  // Roughly the time that it takes.
  uint64_t work() const { return rank_ >> kWorkShift & 0xFFFF; }

 private:
  static constexpr int kKindShift = 48;
  static constexpr int kWorkShift = 32;
  static constexpr uint64_t kGeneralKind = 0;

  uint64_t rank_;
  const CodeBlock* block_;
};

class BlockBatches {
 public:
  BlockBatches() = default;
  // Each list is sorted.
  BlockBatches(std::span<const std::vector<RankedBlock>> lists, int threads);

  size_t count() const { return batches_.size(); }
  void decode(size_t batch, std::span<const uint8_t> codestream) const;

 private:
  struct Batch {
    size_t first;
    size_t count;
    bool inLanes;
  };

  std::vector<const CodeBlock*> blocks_;
  std::vector<Batch> batches_;
};

}  // namespace k7z::j2k
