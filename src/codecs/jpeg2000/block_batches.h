// Shares a tile's code-blocks out between the two block decoders, in batches that threads take one at a time.
#pragma once

#include <span>
#include <vector>

#include "codecs/jpeg2000/code_block.h"

namespace k7z::j2k {

class BlockBatches {
 public:
  BlockBatches() = default;
  // The blocks have passes, and room for their coefficients. They come in several lists.
  explicit BlockBatches(std::span<const std::vector<const CodeBlock*>> lists);

  size_t count() const { return (blocks_.size() + 7) / 8; }
  void decode(size_t batch, std::span<const uint8_t> codestream) const;

 private:
  std::vector<const CodeBlock*> blocks_;
};

}  // namespace k7z::j2k
