// The three coding passes, over one or more groups of lanes that run side by side.
#if defined(K7Z_LANE_PASSES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_LANE_PASSES_INL_H
#undef K7Z_LANE_PASSES_INL_H
#else
#define K7Z_LANE_PASSES_INL_H
#endif

#include "codecs/jpeg2000/code_block.h"
#include "codecs/jpeg2000/lanes/lane_decisions-inl.h"

#define K7Z_EACH_GROUP(g) K7Z_UNROLLED for (size_t g = 0; (g) < kGroups; ++(g))
// Unrolled over the rows of a stripe, a pass would outgrow the processor's cache of decoded instructions.
#define K7Z_ROLLED _Pragma("GCC unroll 1")

HWY_BEFORE_NAMESPACE();
namespace k7z::j2k::HWY_NAMESPACE {

constexpr size_t kMaxBlockSide = 64;

// One vector's worth of blocks, between passes.
struct LaneGroup {
  LaneCoder coder;
  LaneContexts contexts;
  NeighbourWeights weights;
  CodewordFeed feed;
  LaneSet withColumn[kMaxBlockSide];  // The lanes whose block is that wide.
  LaneSet withRow[kMaxBlockSide];     // The lanes whose block is that high and has the current pass.
};

// The cells of all the groups: rows of whole stripes, with an empty border all round.
template <size_t kGroups>
struct CellGrid {
  static constexpr size_t kStride = (kMaxBlockSide + 2) * kGroups;
  static constexpr size_t kPlaneStride = kMaxBlockSide * kGroups;

  Cell* cells;
  size_t width;
  size_t height;  // A multiple of 4.
  bool causal;

  size_t cellCount() const { return (height + 2) * kStride; }
  size_t planeSize() const { return height * kPlaneStride; }
  Cell* cellAt(size_t x, size_t y) const { return cells + (y + 1) * kStride + (x + 1) * kGroups; }
  static size_t planeIndex(size_t x, size_t y) { return y * kPlaneStride + x * kGroups; }

  HWY_INLINE Surroundings<kGroups> around(size_t x, size_t y) const {
    Cell* const cell = cellAt(x, y);
    return {cell - kStride, cell, causal && y % 4 == 3 ? cells + (x + 1) * kGroups : cell + kStride};
  }
};

// Runs one pass. It works on copies of the coders and contexts, which the compiler can then keep in registers.
template <size_t kGroups>
class LanePass {
 public:
  // `plane` gets the lanes whose magnitude has a one in this bit-plane, for each position.
  template <PassKind kKind>
  static HWY_NOINLINE void run(LaneGroup* groups, const CellGrid<kGroups>& grid, LaneSet* plane) {
    LanePass pass(groups, grid, plane);
    for (size_t top = 0; top < pass.grid_.height; top += 4) {
      for (size_t x = 0; x < pass.grid_.width; ++x) {
        if constexpr (kKind == kCleanUp) {
          pass.cleanUp(x, top);
        } else {
          K7Z_ROLLED
          for (size_t row = 0; row < 4; ++row)
            kKind == kSignificance ? pass.propagate(x, top + row) : pass.refine(x, top + row);
        }
      }
    }
    K7Z_UNROLLED
    for (size_t g = 0; g < kGroups; ++g) {
      groups[g].coder = pass.coders_[g];
      groups[g].contexts = pass.contexts_[g];
    }
  }

 private:
  using Sets = std::array<LaneSet, kGroups>;

  HWY_INLINE LanePass(LaneGroup* groups, const CellGrid<kGroups>& grid, LaneSet* plane)
      : groups_(groups), grid_(grid), plane_(plane) {
    K7Z_UNROLLED
    for (size_t g = 0; g < kGroups; ++g) {
      coders_[g] = groups[g].coder;
      contexts_[g] = groups[g].contexts;
    }
  }

  static HWY_INLINE bool anyOf(const Sets& sets) {
    LaneSet all = sets[0];
    K7Z_UNROLLED
    for (size_t g = 1; g < kGroups; ++g) all = all | sets[g];
    return any(all);
  }

  HWY_INLINE LaneSet inside(size_t g, size_t x, size_t y) const {
    return groups_[g].withColumn[x] & groups_[g].withRow[y];
  }

  // After every step.
  HWY_INLINE void keepFed() {
    Sets low;
    K7Z_EACH_GROUP (g) low[g] = coders_[g].runsLow();
    if (HWY_UNLIKELY(anyOf(low))) {
      K7Z_EACH_GROUP (g) coders_[g].refill(groups_[g].feed);
    }
  }

  HWY_INLINE Sets significances(const Sets& lanes, Surroundings<kGroups> at) {
    Sets ones;
    K7Z_EACH_GROUP (g)
      ones[g] = decodeSignificance(coders_[g], contexts_[g], lanes[g], at.ofGroup(g), groups_[g].weights);
    keepFed();
    return ones;
  }

  HWY_INLINE Sets uniforms(const Sets& lanes) {
    Sets ones;
    K7Z_EACH_GROUP (g) ones[g] = decodeUniform(coders_[g], lanes[g]);
    keepFed();
    return ones;
  }

  HWY_INLINE void becomeSignificant(const Sets& lanes, Surroundings<kGroups> at, LaneSet* bits) {
    if (!anyOf(lanes)) return;
    K7Z_EACH_GROUP (g) {
      Cell& cell = at.here[g];
      cell.significant = cell.significant | lanes[g];
      bits[g] = bits[g] | lanes[g];
      cell.negative = cell.negative | decodeSign(coders_[g], contexts_[g], lanes[g], at.ofGroup(g));
    }
    keepFed();
  }

  HWY_INLINE void propagate(size_t x, size_t y) {
    const Surroundings<kGroups> at = grid_.around(x, y);
    Sets lanes;
    K7Z_EACH_GROUP (g) {
      lanes[g] = at.ofGroup(g).withSignificantNeighbour() & ~at.here[g].significant & inside(g, x, y);
      at.here[g].visited = lanes[g];
    }
    if (anyOf(lanes)) becomeSignificant(significances(lanes, at), at, plane_ + grid_.planeIndex(x, y));
  }

  HWY_INLINE void refine(size_t x, size_t y) {
    const Surroundings<kGroups> at = grid_.around(x, y);
    Sets lanes;
    K7Z_EACH_GROUP (g) lanes[g] = at.here[g].significant & ~at.here[g].visited & groups_[g].withRow[y];
    if (!anyOf(lanes)) return;
    LaneSet* const bits = plane_ + grid_.planeIndex(x, y);
    K7Z_EACH_GROUP (g) {
      bits[g] = bits[g] | decodeRefinement(coders_[g], contexts_[g], lanes[g], at.ofGroup(g));
      at.here[g].refined = at.here[g].refined | lanes[g];
    }
    keepFed();
  }

  // The lanes in which a whole column of four, and all around it, is insignificant.
  HWY_INLINE LaneSet lanesInRun(size_t g, size_t x, size_t top) const {
    using At = Surroundings<kGroups>;
    LaneSet near = At::anyOfThree(grid_.around(x, top).above + g) | At::anyOfThree(grid_.around(x, top + 3).below + g);
    K7Z_UNROLLED
    for (size_t row = 0; row < 4; ++row) near = near | At::anyOfThree(grid_.cellAt(x, top + row) + g);
    return inside(g, x, top + 3) & ~near;
  }

  // A lane in a run sits out the rows until the one that breaks it, which two uniform decisions name.
  HWY_INLINE void cleanUp(size_t x, size_t top) {
    Sets inRun, broken, inLowerHalf, inOddRow;
    K7Z_EACH_GROUP (g) {
      inRun[g] = lanesInRun(g, x, top);
      broken[g] = inLowerHalf[g] = inOddRow[g] = noLanes();
    }
    if (anyOf(inRun)) {
      K7Z_EACH_GROUP (g) broken[g] = coders_[g].decode(inRun[g], contexts_[g].run);
      keepFed();
      if (anyOf(broken)) {
        inLowerHalf = uniforms(broken);
        inOddRow = uniforms(broken);
      }
    }
    K7Z_ROLLED
    for (size_t row = 0; row < 4; ++row) {
      const size_t y = top + row;
      const Surroundings<kGroups> at = grid_.around(x, y);
      Sets lanes;
      K7Z_EACH_GROUP (g) lanes[g] = inside(g, x, y) & ~(at.here[g].significant | at.here[g].visited | inRun[g]);
      if (anyOf(lanes)) lanes = significances(lanes, at);
      K7Z_EACH_GROUP (g) {
        const LaneSet breaksHere =
            broken[g] & (row & 2 ? inLowerHalf[g] : ~inLowerHalf[g]) & (row & 1 ? inOddRow[g] : ~inOddRow[g]);
        inRun[g] = inRun[g] ^ breaksHere;
        lanes[g] = lanes[g] | breaksHere;
      }
      becomeSignificant(lanes, at, plane_ + grid_.planeIndex(x, y));
    }
  }

  LaneGroup* const groups_;
  const CellGrid<kGroups> grid_;
  LaneSet* const plane_;
  LaneCoder coders_[kGroups];
  LaneContexts contexts_[kGroups];
};

}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
