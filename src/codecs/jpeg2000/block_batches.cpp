#include "codecs/jpeg2000/block_batches.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "codecs/jpeg2000/block_decoder.h"
#include "codecs/jpeg2000/lanes/lane_decoder.h"

namespace k7z::j2k {
namespace {

constexpr size_t kGeneralBatchSize = 4;

std::vector<RankedBlock> mergeAll(std::span<const std::vector<RankedBlock>> lists) {
  if (lists.size() == 1) return lists[0];
  const std::vector<RankedBlock> first = mergeAll(lists.first(lists.size() / 2));
  const std::vector<RankedBlock> second = mergeAll(lists.subspan(lists.size() / 2));
  std::vector<RankedBlock> merged;
  merged.reserve(first.size() + second.size());
  std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(merged));
  return merged;
}

}  // namespace

// Lanes wait for each other, so a batch is quickest if its blocks have as many passes, and then about as many bytes.
RankedBlock::RankedBlock(const CodeBlock& block)
    : rank_((suitsLanes(block) ? uint64_t{1} + block.style : kGeneralKind) << kKindShift |
            uint64_t{block.passes} << kWorkShift | block.codedBytes),
      block_(&block) {}

BlockBatches::BlockBatches(std::span<const std::vector<RankedBlock>> lists, int threads) {
  const std::vector<RankedBlock> ranked = mergeAll(lists);
  uint64_t allWork = 0;
  blocks_.reserve(ranked.size());
  for (const RankedBlock& block : ranked) {
    blocks_.push_back(block.block());
    allWork += block.work();
  }

  const size_t lanes = laneCount();
  for (size_t first = 0; first < ranked.size(); first += batches_.back().count) {
    const RankedBlock& longest = ranked[first];
    // A wide batch is the better use of a thread, unless it would leave other threads with nothing.
    const bool wide = longest.work() * kMaxLaneVectors * lanes * size_t(threads) <= allWork;
    const size_t room = !longest.inLanes() ? kGeneralBatchSize : wide ? kMaxLaneVectors * lanes : lanes;
    size_t count = std::min(room, ranked.size() - first);
    while (ranked[first + count - 1].kind() != longest.kind()) --count;
    batches_.push_back({first, count, longest.inLanes()});
  }
}

void BlockBatches::decode(size_t batch, std::span<const uint8_t> codestream) const {
  const std::span blocks = std::span(blocks_).subspan(batches_[batch].first, batches_[batch].count);
  if (batches_[batch].inLanes) return decodeInLanes(blocks, codestream);
  for (const CodeBlock* block : blocks) decodeBlock(*block, codestream);
}

}  // namespace k7z::j2k
