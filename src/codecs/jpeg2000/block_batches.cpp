#include "codecs/jpeg2000/block_batches.h"

#include "codecs/jpeg2000/block_decoder.h"

namespace k7z::j2k {

BlockBatches::BlockBatches(std::span<const std::vector<const CodeBlock*>> lists) {
  for (const auto& list : lists) blocks_.insert(blocks_.end(), list.begin(), list.end());
}

void BlockBatches::decode(size_t batch, std::span<const uint8_t> codestream) const {
  for (size_t i = batch * 8; i < std::min(blocks_.size(), batch * 8 + 8); ++i) decodeBlock(*blocks_[i], codestream);
}

}  // namespace k7z::j2k
