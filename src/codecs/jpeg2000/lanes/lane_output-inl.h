// Turns what the passes know, a set of lanes for each position and bit-plane, into each block's own coefficients.
#if defined(K7Z_LANE_OUTPUT_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_LANE_OUTPUT_INL_H
#undef K7Z_LANE_OUTPUT_INL_H
#else
#define K7Z_LANE_OUTPUT_INL_H
#endif

#include <cstring>
#include <span>

#include "codecs/jpeg2000/lanes/lane_passes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::j2k::HWY_NAMESPACE {

constexpr size_t kRunLength = 16;  // Positions that are transposed together.
using Run = std::array<Bytes, kRunLength>;

// Within each 16 bytes of the vectors: byte j of vector i changes places with byte i of vector j.
HWY_INLINE void transpose(Run& run) {
  K7Z_UNROLLED
  for (int round = 0; round < 4; ++round) {
    const Run before = run;
    K7Z_UNROLLED
    for (size_t i = 0; i < kRunLength / 2; ++i) {
      run[2 * i] = hn::InterleaveLower(kBytes, before[i], before[i + kRunLength / 2]);
      run[2 * i + 1] = hn::InterleaveUpper(kBytes, before[i], before[i + kRunLength / 2]);
    }
  }
}

template <size_t kGroups>
class LaneOutput {
 public:
  // `planes` holds the magnitudes' bit-planes, the lowest first.
  LaneOutput(const CellGrid<kGroups>& grid, const LaneSet* planes, size_t planeCount, size_t group,
             std::span<const CodeBlock* const> blocks)
      : grid_(grid), planes_(planes), planeCount_(planeCount), group_(group), laneCount_(blocks.size()) {
    PerLane<uint8_t> lastPasses{};
    for (size_t lane = 0; lane < blocks.size(); ++lane) {
      const CodeBlock& block = *blocks[lane];
      lastPasses[lane] = kindOfPass(block.decodedPasses() - 1);
      targets_[lane] = {block.coefficients, uint8_t(block.linePitch()), uint8_t(block.height),
                        uint8_t(block.coefficientBytes())};
      byteCount_ = std::max(byteCount_, block.coefficientBytes());
    }
    endUnrefined_ = equal(load(lastPasses), splat(kSignificance));
  }

  void write() const {
    Line line;
    for (size_t y = 0; y < grid_.height; ++y) {
      for (size_t byte = 0; byte < byteCount_; ++byte) {
        for (size_t x = 0; x < grid_.width; x += kRunLength) gather(x, y, byte, line);
        scatter(line, y, byte);
      }
    }
  }

 private:
  struct Target {
    uint8_t* coefficients;
    uint8_t pitch;
    uint8_t height;
    uint8_t bytes;
  };

  // One byte of each coefficient of a row.
  struct Line {
    alignas(64) uint8_t runs[kMaxBlockSide / kRunLength][kRunLength][kLanes];  // Transposed.
    LaneSet carries[kMaxBlockSide];                                            // Of the negation, into the next byte.
  };

  HWY_INLINE void gather(size_t x, size_t y, size_t byte, Line& line) const {
    Run run = magnitudeBytes(x, y, byte);
    K7Z_UNROLLED
    for (size_t i = 0; i < kRunLength; ++i) {
      const LaneSet negative = grid_.cellAt(x + i, y)[group_].negative;
      const LaneSet carry = byte == 0 ? negative : line.carries[x + i];
      if (byte + 1 < byteCount_) line.carries[x + i] = carry & equal(run[i], splat(0));
      run[i] = addWhere(carry, select(negative, hn::Not(run[i]), run[i]), splat(1));
    }
    transpose(run);
    K7Z_UNROLLED
    for (size_t i = 0; i < kRunLength; ++i) hn::Store(run[i], kBytes, line.runs[x / kRunLength][i]);
  }

  // Bit 0 is the half step, and the planes follow.
  HWY_INLINE Run magnitudeBytes(size_t x, size_t y, size_t byte) const {
    Run run;
    K7Z_UNROLLED
    for (size_t i = 0; i < kRunLength; ++i) {
      run[i] = splat(0);
      if (byte > 0) continue;
      // If a block ends on a significance pass, the samples that await refinement have their mid-point a plane higher.
      const Cell& cell = grid_.cellAt(x + i, y)[group_];
      run[i] = addWhere(cell.significant, run[i], select(endUnrefined_ & ~cell.visited, splat(2), splat(1)));
    }
    for (size_t bit = std::max<size_t>(8 * byte, 1); bit < std::min(8 * byte + 8, planeCount_ + 1); ++bit) {
      const LaneSet* const ones = planes_ + (bit - 1) * grid_.planeSize() + grid_.planeIndex(x, y) + group_;
      const Bytes value = splat(static_cast<uint8_t>(1 << bit % 8));
      K7Z_UNROLLED
      for (size_t i = 0; i < kRunLength; ++i) run[i] = addWhere(ones[i * kGroups], run[i], value);
    }
    return run;
  }

  HWY_INLINE void scatter(const Line& line, size_t y, size_t byte) const {
    for (size_t lane = 0; lane < laneCount_; ++lane) {
      const Target target = targets_[lane];
      if (y >= target.height || byte >= target.bytes) continue;
      uint8_t* const out = target.coefficients + (y * target.bytes + byte) * target.pitch;
      if (y + 2 < target.height) __builtin_prefetch(out + 2 * target.bytes * target.pitch, 1);
      K7Z_UNROLLED
      for (size_t x = 0; x < kMaxBlockSide; x += kRunLength)
        if (x < target.pitch)
          std::memcpy(out + x, &line.runs[x / kRunLength][lane % kRunLength][lane / kRunLength * kRunLength],
                      kRunLength);
    }
  }

  const CellGrid<kGroups> grid_;
  const LaneSet* const planes_;
  const size_t planeCount_;
  const size_t group_;
  const size_t laneCount_;
  size_t byteCount_ = 0;
  PerLane<Target> targets_;
  LaneSet endUnrefined_;
};

}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
