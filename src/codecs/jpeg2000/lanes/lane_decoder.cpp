/*
 * Takes up to two vectors of code-blocks from coded bytes to coefficients. The constructor of
 * LaneBatch finds the largest width, height and plane count, takes one buffer for cells, bit
 * planes and codewords, and gives each block a lane in one of its groups. Its decode() then
 * unstuffs the codewords, runs the coding passes from the highest plane down, and has LaneOutput
 * write each group's result. The groups share the grid and the buffer, but each has its own coder,
 * contexts and masks.
 */
#include "codecs/jpeg2000/lanes/lane_decoder.h"

#include <cstring>

#include "codecs/jpeg2000/lanes/unstuffer.h"
#include "runtime/buffer_pool.h"
#include "runtime/numbers.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so what stands outside the
// HWY_ONCE section is compiled several times and has to stay in HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "codecs/jpeg2000/lanes/lane_decoder.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "codecs/jpeg2000/lanes/lane_output-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::j2k::HWY_NAMESPACE {
namespace {

using Blocks = std::span<const CodeBlock* const>;

// Unstuffs a codeword, with up to a vector more of writing. Most are short and hold no FF, and are only copied.
HWY_INLINE uint8_t* unstuff(std::span<const CodewordPiece> pieces, std::span<const uint8_t> codestream, uint8_t* out) {
  size_t copied = 0;
  // The loop loads whole vectors, so a vector's length past the piece must still lie within the
  // code-stream.
  if (pieces.size() == 1 && fitsWithin(pieces[0].offset, pieces[0].length + kLanes, codestream.size())) {
    const uint8_t* const in = &codestream[pieces[0].offset];
    const size_t length = pieces[0].length;
    for (size_t plain = kLanes; plain == kLanes && copied < length; copied += plain) {
      const Bytes bytes = hn::LoadU(kBytes, in + copied);
      hn::StoreU(bytes, kBytes, out + copied);
      // Without an FF the count is clamped to kLanes and the loop goes on. In a piece of 10 bytes,
      // an FF at 12 lies past the end and the copy is complete; one at 5 leaves copied = 5, from
      // where unstuffCodeword continues.
      plain = std::min(static_cast<size_t>(hn::FindFirstTrue(kBytes, hn::Eq(bytes, splat(0xFF)))), kLanes);
    }
    if (copied >= length) {
      // Overwrites what the last vector copied from beyond the piece. The feed reads these ones
      // when a lane has used up its codeword.
      std::memset(out + length, 0xFF, 8);
      return out + length;
    }
  }
  return unstuffCodeword(pieces, codestream, out, copied);
}

// A batch's blocks lie all over the frame. Their bytes are asked for a pass before they are needed.
HWY_INLINE void prefetchPiece(std::span<const CodewordPiece> pieces, std::span<const uint8_t> codestream) {
  if (pieces.empty()) return;
  for (size_t line = 0; line < 3; ++line)
    __builtin_prefetch(codestream.data() + std::min(pieces[0].offset + 64 * line, codestream.size()));
}

// Blocks are lined up by their lowest plane, so that one with fewer planes joins in later. Passes are counted for the
// whole batch.
template <size_t kGroups>
class LaneBatch {
 public:
  LaneBatch(Blocks blocks, std::span<const uint8_t> codestream)
      : blocks_(blocks), codestream_(codestream), style_(blocks[0]->style) {
    // Room for the vector that unstuff may write beyond the last codeword.
    size_t codedBytes = kLanes;
    for (const CodeBlock* block : blocks) {
      grid_.width = std::max<size_t>(grid_.width, block->width);
      grid_.height = std::max(grid_.height, roundUp<size_t>(block->height, 4));
      planeCount_ = std::max(planeCount_, block->decodedPlanes());
      codedBytes += block->codedBytes + kUnstuffedPadding;
      __builtin_prefetch(block->pieces + block->pieceCount - 1);
    }
    for (const CodeBlock* block : blocks) prefetchPiece(block->codewordPieces(), codestream);
    // Few sizes, so that the pool always has them.
    const size_t cellBytes = grid_.cellCount() * sizeof(Cell);
    const size_t clearedBytes = cellBytes + size_t(planeCount_) * grid_.planeSize() * sizeof(LaneSet);
    memory_ = PooledArray<uint8_t>(std::bit_ceil(clearedBytes + codedBytes));
    // Codewords are written before they are read, so only the cells and planes need clearing.
    std::memset(memory_.data(), 0, clearedBytes);
    grid_.cells = reinterpret_cast<Cell*>(memory_.data());
    grid_.causal = style_ & kVerticallyCausal;
    planes_ = reinterpret_cast<LaneSet*>(memory_.data() + cellBytes);
    codewords_ = memory_.data() + clearedBytes;
    for (size_t g = 0; g < kGroups; ++g) setUpGroup(g);
  }

  void decode() {
    for (int pass = 0; pass < passEnd_; ++pass) {
      // With kTerminateAll each pass has a codeword of its own; otherwise one runs through all the
      // passes.
      if (pass == 0 || (style_ & kTerminateAll)) startCodewords(pass);
      for (size_t g = 0; g < kGroups; ++g) preparePass(g, pass);
      using Pass = LanePass<kGroups>;
      constexpr std::array kRunners{Pass::template run<kCleanUp>, Pass::template run<kSignificance>,
                                    Pass::template run<kRefinement>};
      // Planes are stored from the lowest up but decoded from the highest down. Of 10 planes, pass
      // 0 fills number 9, and passes 1 to 3 fill number 8.
      kRunners[kindOfPass(pass)](groups_, grid_,
                                 planes_ + size_t(planeCount_ - planesOfPasses(pass + 1)) * grid_.planeSize());
    }
    for (size_t g = 0; g < kGroups; ++g)
      LaneOutput<kGroups>(grid_, planes_, size_t(planeCount_), g, blocksOf(g)).write();
  }

 private:
  // The passes are a half-open range in the batch's count. Lanes without a block keep zeros, so
  // their range is empty and they never become active.
  struct Extents {
    PerLane<uint8_t> heights{};
    PerLane<uint8_t> firstPasses{};
    PerLane<uint8_t> passEnds{};
  };

  Blocks blocksOf(size_t group) const {
    const Blocks rest = blocks_.subspan(group * kLanes);
    return rest.first(std::min(rest.size(), kLanes));
  }

  void setUpGroup(size_t g) {
    LaneGroup& group = groups_[g];
    Extents& extents = extents_[g];
    PerLane<uint8_t> widths{};
    PerLane<uint8_t> orientations{};
    for (size_t lane = 0; const CodeBlock* block : blocksOf(g)) {
      // If the batch has 10 planes and this block 8, it joins at pass 6. A multiple of three is a
      // clean-up pass, with which every block has to begin.
      const int firstPass = 3 * (planeCount_ - block->decodedPlanes());
      widths[lane] = static_cast<uint8_t>(block->width);
      orientations[lane] = block->orientation;
      extents.heights[lane] = static_cast<uint8_t>(block->height);
      extents.firstPasses[lane] = static_cast<uint8_t>(firstPass);
      extents.passEnds[lane] = static_cast<uint8_t>(firstPass + block->decodedPasses());
      passEnd_ = std::max<int>(passEnd_, extents.passEnds[lane++]);
    }
    for (size_t x = 0; x < grid_.width; ++x) group.withColumn[x] = greater(load(widths), splat(uint8_t(x)));

    const LaneSet inHL = equal(load(orientations), splat(kHL));
    const LaneSet inHH = equal(load(orientations), splat(kHH));
    // Outside HH, the straight neighbours add up to a number from 0 to 8 that tells both counts:
    // two of weight 3 and one of weight 1 give 7. HL swaps the two directions, so it can share the
    // table entries. In HH the diagonals count most, and the base selects other entries.
    group.weights = {.base = select(inHH, splat(kDiagonalBandBase), splat(0)),
                     .horizontal = select(inHL | inHH, splat(1), splat(3)),
                     .vertical = select(inHL, splat(3), splat(1)),
                     .diagonal = select(inHH, splat(3), splat(1))};
    group.feed.setBits(codewords_);
  }

  // The pieces of the codeword that a lane starts on: one pass, or the whole block.
  std::span<const CodewordPiece> piecesOf(size_t g, size_t lane, int pass) const {
    const std::span<const CodewordPiece> all = blocksOf(g)[lane]->codewordPieces();
    if (!(style_ & kTerminateAll)) return all;
    const int first = extents_[g].firstPasses[lane];
    // A lane that starts at pass 6 takes its piece 0 there and piece 3 at pass 9. Outside its
    // range it gets an empty codeword.
    return pass >= first && pass < extents_[g].passEnds[lane] ? all.subspan(size_t(pass - first), 1) : all.first(0);
  }

  void startCodewords(int pass) {
    // Each call reuses the buffer from its beginning, since the codewords of the pass before are
    // finished.
    uint8_t* next = codewords_;
    for (size_t g = 0; g < kGroups; ++g) {
      for (size_t lane = 0; lane < blocksOf(g).size(); ++lane) {
        uint8_t* const end = unstuff(piecesOf(g, lane, pass), codestream_, next);
        // In bits. Even 128 blocks of 32 KiB make only about 2^25, far within 32 bits.
        groups_[g].feed.setCodeword(lane, 8 * uint32_t(next - codewords_), 8 * uint32_t(end - codewords_));
        next = end + 8;
        prefetchPiece(piecesOf(g, lane, pass + 1), codestream_);
      }
    }
    // Only now, as starting already fetches bits from the positions set above. A lane that joins
    // later keeps its coder state until then, because decisions outside its mask change nothing.
    for (LaneGroup& group : groups_) group.coder.start(group.feed);
  }

  void preparePass(size_t g, int pass) {
    const Extents& extents = extents_[g];
    const Bytes now = splat(static_cast<uint8_t>(pass));
    const LaneSet active = greater(load(extents.passEnds), now) & ~greater(load(extents.firstPasses), now);
    // The grid's height is that of the tallest block, rounded up to whole stripes, so shorter
    // blocks must be masked out below their last row.
    for (size_t y = 0; y < grid_.height; ++y)
      groups_[g].withRow[y] = active & greater(load(extents.heights), splat(uint8_t(y)));
    if (pass == 0 || (style_ & kResetContexts)) groups_[g].contexts.reset();
  }

  const Blocks blocks_;
  const std::span<const uint8_t> codestream_;
  const uint8_t style_;
  int planeCount_ = 0;
  int passEnd_ = 0;
  PooledArray<uint8_t> memory_;
  CellGrid<kGroups> grid_{};
  LaneSet* planes_;     // The lowest first.
  uint8_t* codewords_;  // Unstuffed.
  LaneGroup groups_[kGroups];
  Extents extents_[kGroups];
};

size_t laneCountOnTarget() { return kLanes; }

// There must be at least one block, as the batch takes its style from the first.
void decodeOnTarget(Blocks blocks, std::span<const uint8_t> codestream) {
  static_assert(kMaxLaneVectors == 2);
  blocks.size() > kLanes ? LaneBatch<2>(blocks, codestream).decode() : LaneBatch<1>(blocks, codestream).decode();
}

}  // namespace
}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z::j2k {
namespace {

HWY_EXPORT(laneCountOnTarget);
HWY_EXPORT(decodeOnTarget);

// The first processors with AVX-512 lack two of its extensions that the lanes need, and use AVX2 instead.
#if HWY_TARGETS & HWY_AVX3
bool fallsBackToAvx2() {
  return HWY_DYNAMIC_DISPATCH(laneCountOnTarget)() == 64 && !__builtin_cpu_supports("avx512vbmi2");
}
// Both laneCount and decodeInLanes must choose through this macro. Otherwise a caller could fill
// 128 lanes for a decoder that has 64.
#define K7Z_LANE_DISPATCH(function) (fallsBackToAvx2() ? N_AVX2::function : HWY_DYNAMIC_DISPATCH(function))
#else
#define K7Z_LANE_DISPATCH(function) HWY_DYNAMIC_DISPATCH(function)
#endif

}  // namespace

bool suitsLanes(const CodeBlock& block) {
  constexpr uint32_t kMaxCodedBytes = 1 << 15;  // Twice what noise needs, and keeps bit positions small.
  return !(block.style & (kBypass | kSegmentMarks)) &&
         std::max(block.width, block.height) <= HWY_NAMESPACE::kMaxBlockSide && block.codedBytes <= kMaxCodedBytes;
}

size_t laneCount() { return K7Z_LANE_DISPATCH(laneCountOnTarget)(); }

void decodeInLanes(std::span<const CodeBlock* const> blocks, std::span<const uint8_t> codestream) {
  K7Z_LANE_DISPATCH(decodeOnTarget)(blocks, codestream);
}

}  // namespace k7z::j2k
#endif
