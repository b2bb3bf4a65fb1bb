#include "codecs/jpeg2000/block_batches.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

#include "codecs/jpeg2000/block_decoder.h"
#include "codecs/jpeg2000/lanes/lane_decoder.h"

namespace k7z::j2k {
namespace {

// Lanes wait for each other, so a batch is quickest if its blocks have as many passes, and about as many bytes.
// From the top, a rank holds: the kind of batch (4 bits), the passes (7), and the logarithm of the bytes (9).
constexpr int kPassesShift = 9;
constexpr int kKindShift = 16;
constexpr int kRankBits = 20;

// The styles that suit lanes are even and below 16.
constexpr uint32_t kGeneralKind = 15;
constexpr size_t kGeneralBatchSize = 4;

uint32_t kindOf(const RankedBlock& block) { return block.rank >> kKindShift; }
uint32_t passesOf(const RankedBlock& block) { return block.rank >> kPassesShift & 127; }

// In steps of 1/32.
uint32_t logarithm(uint32_t count) { return (std::bit_cast<uint32_t>(static_cast<float>(count + 1)) >> 18) - 127 * 32; }

// Stable, by one half of the rank, the highest first. Other threads wait while blocks are sorted, hence no comparisons.
void sortByDigit(std::span<const std::span<RankedBlock>> lists, int shift, std::span<RankedBlock> out) {
  constexpr uint32_t kLargestDigit = (1 << kRankBits / 2) - 1;
  const auto bucketOf = [&](const RankedBlock& block) { return ~block.rank >> shift & kLargestDigit; };
  std::array<uint32_t, kLargestDigit + 1> places{};
  for (const std::span<RankedBlock> list : lists)
    for (const RankedBlock& block : list) ++places[bucketOf(block)];
  std::exclusive_scan(places.begin(), places.end(), places.begin(), 0u);
  for (const std::span<RankedBlock> list : lists)
    for (const RankedBlock& block : list) out[places[bucketOf(block)]++] = block;
}

PooledArray<RankedBlock> sortByRank(std::span<const std::span<RankedBlock>> lists) {
  size_t count = 0;
  for (const std::span<RankedBlock> list : lists) count += list.size();
  const PooledArray<RankedBlock> halfSorted(count);
  PooledArray<RankedBlock> sorted(count);
  sortByDigit(lists, 0, halfSorted.span());
  sortByDigit(std::array{halfSorted.span()}, kRankBits / 2, sorted.span());
  return sorted;
}

}  // namespace

RankedBlock RankedBlock::of(const CodeBlock& block) {
  const uint32_t kind = suitsLanes(block) ? block.style : kGeneralKind;
  const uint32_t bytes = std::min(logarithm(block.codedBytes), (1u << kPassesShift) - 1);
  return {&block, kind << kKindShift | uint32_t(block.decodedPasses()) << kPassesShift | bytes};
}

BlockBatches::BlockBatches(std::span<const std::span<RankedBlock>> lists, size_t threads) {
  const PooledArray<RankedBlock> ranked = sortByRank(lists);
  blocks_ = PooledArray<const CodeBlock*>(ranked.size());
  std::ranges::transform(ranked, blocks_.begin(), &RankedBlock::block);

  const auto passesIn = [](std::span<const RankedBlock> blocks) {
    return std::transform_reduce(blocks.begin(), blocks.end(), size_t{0}, std::plus(), passesOf);
  };
  const size_t lanes = laneCount();
  size_t passesLeft = passesIn(ranked.span());
  for (size_t first = 0; first < ranked.size(); first += batches_.back().blocks.size()) {
    const RankedBlock& longest = ranked[first];
    const bool inLanes = kindOf(longest) != kGeneralKind;
    // A wide batch is the better use of a thread, unless it would outlast the other threads' work.
    const bool wide = threads == 1 || passesOf(longest) * kMaxLaneVectors * lanes * threads <= passesLeft;
    const size_t laneBatchSize = wide ? kMaxLaneVectors * lanes : lanes;
    size_t count = std::min(inLanes ? laneBatchSize : kGeneralBatchSize, ranked.size() - first);
    while (kindOf(ranked[first + count - 1]) != kindOf(longest)) --count;
    batches_.push_back({blocks_.span().subspan(first, count), inLanes});
    passesLeft -= passesIn(ranked.span().subspan(first, count));
  }
}

void BlockBatches::decode(size_t batch, std::span<const uint8_t> codestream) const {
  const auto [blocks, inLanes] = batches_[batch];
  if (inLanes) return decodeInLanes(blocks, codestream);
  for (const CodeBlock* block : blocks) decodeBlock(*block, codestream);
}

}  // namespace k7z::j2k
