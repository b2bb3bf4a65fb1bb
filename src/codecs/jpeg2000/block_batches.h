// Shares code-blocks out between the two block decoders, in batches that threads take one at a time.
#pragma once

#include <span>
#include <vector>

#include "codecs/jpeg2000/code_block.h"
#include "runtime/buffer_pool.h"

namespace k7z::j2k {

// A block that has passes and room for its coefficients. Blocks of like rank share a batch best.
struct RankedBlock {
  static RankedBlock of(const CodeBlock& block);

  const CodeBlock* block;
  uint32_t rank;
};

class BlockBatches {
 public:
  BlockBatches() = default;
  // The longest batches come first, so that the threads finish together.
  BlockBatches(std::span<const std::span<RankedBlock>> lists, size_t threads);

  size_t count() const { return batches_.size(); }
  void decode(size_t batch, std::span<const uint8_t> codestream) const;

 private:
  struct Batch {
    std::span<const CodeBlock* const> blocks;
    bool inLanes;
  };

  PooledArray<const CodeBlock*> blocks_;
  std::vector<Batch> batches_;
};

}  // namespace k7z::j2k
