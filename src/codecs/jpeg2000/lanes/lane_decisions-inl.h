// The decisions of ISO 15444-1 annex D for one vector of code-blocks: which context each lane uses, from what is known
// of the samples around.
#if defined(K7Z_LANE_DECISIONS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_LANE_DECISIONS_INL_H
#undef K7Z_LANE_DECISIONS_INL_H
#else
#define K7Z_LANE_DECISIONS_INL_H
#endif

#include "codecs/jpeg2000/lanes/lane_coder-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::j2k::HWY_NAMESPACE {

// One position of all the blocks.
struct Cell {
  LaneSet significant;
  LaneSet negative;
  LaneSet visited;  // By this plane's significance pass.
  LaneSet refined;
};

// A cell with the rows around it; in the causal style the last row of a stripe has an empty one below.
// The cells of groups that run side by side alternate, so the next column is kStep away.
template <ptrdiff_t kStep>
struct Surroundings {
  const Cell* above;
  Cell* here;
  const Cell* below;

  HWY_INLINE Surroundings ofGroup(size_t group) const { return {above + group, here + group, below + group}; }
  HWY_INLINE const Cell& west() const { return here[-kStep]; }
  HWY_INLINE const Cell& east() const { return here[kStep]; }

  static HWY_INLINE LaneSet anyOfThree(const Cell* middle) {
    return middle[-kStep].significant | middle->significant | middle[kStep].significant;
  }
  HWY_INLINE LaneSet withSignificantNeighbour() const {
    return anyOfThree(above) | west().significant | east().significant | anyOfThree(below);
  }
};

// How each lane's band weighs the neighbours; see kZeroLabels.
struct NeighbourWeights {
  Bytes base;
  Bytes horizontal;
  Bytes vertical;
  Bytes diagonal;
};

// The sum of two neighbours' signs.
struct SignVote {
  HWY_INLINE SignVote(const Cell& a, const Cell& b)
      : cast((a.significant | b.significant) & ~(a.significant & b.significant & (a.negative ^ b.negative))),
        negative((a.negative | b.negative) & cast) {}

  LaneSet cast;
  LaneSet negative;
};

// Every context is a vector. A step gathers each lane's own by blends, and blends it back afterwards.
struct LaneContexts {
  Bytes zero[3][3];
  Bytes sign[5];
  Bytes refinement[3];
  Bytes run;

  HWY_INLINE void reset() {
    for (auto& row : zero) row[0] = row[1] = row[2] = splat(0);
    for (Bytes& context : sign) context = splat(0);
    for (Bytes& context : refinement) context = splat(0);
    zero[0][0] = splat(kNoNeighbourStartState);
    run = splat(kRunStartState);
  }
};

// Each of these decodes one decision in `lanes` and answers the lanes that got a one.

template <ptrdiff_t kStep>
HWY_INLINE LaneSet decodeSignificance(LaneCoder& coder, LaneContexts& contexts, LaneSet lanes, Surroundings<kStep> at,
                                      const NeighbourWeights& weights) {
  // The sample above is the last to be known, so it comes last.
  Bytes straight = addWhere(at.west().significant, weights.base, weights.horizontal);
  straight = addWhere(at.east().significant, straight, weights.horizontal);
  straight = addWhere(at.below->significant, straight, weights.vertical);
  straight = addWhere(at.above->significant, straight, weights.vertical);
  Bytes diagonal = addWhere(at.above[-kStep].significant, splat(0), weights.diagonal);
  diagonal = addWhere(at.above[kStep].significant, diagonal, weights.diagonal);
  diagonal = addWhere(at.below[kStep].significant, diagonal, weights.diagonal);
  diagonal = addWhere(at.below[-kStep].significant, diagonal, weights.diagonal);
  const Bytes label = hn::Min(lookUp(kZeroLabels, straight) + diagonal, lookUp(kZeroLabelLimits, straight));

  const Bytes row = lookUp(kZeroContextRows, label);
  const Bytes column = lookUp(kZeroContextColumns, label);
  LaneSet inRow[3], inColumn[3];
  K7Z_UNROLLED
  for (uint8_t i = 0; i < 3; ++i) {
    inRow[i] = equal(row, splat(i));
    inColumn[i] = equal(column, splat(i));
  }
  Bytes ofRow[3];
  K7Z_UNROLLED
  for (size_t r = 0; r < 3; ++r)
    ofRow[r] = select(inColumn[2], contexts.zero[r][2], select(inColumn[1], contexts.zero[r][1], contexts.zero[r][0]));
  Bytes chosen = select(inRow[2], ofRow[2], select(inRow[1], ofRow[1], ofRow[0]));

  const LaneSet ones = coder.decode(lanes, chosen);
  K7Z_UNROLLED
  for (size_t i = 0; i < 9; ++i) {
    Bytes& context = contexts.zero[i / 3][i % 3];
    context = select(inColumn[i % 3], select(inRow[i / 3], chosen, ofRow[i / 3]), context);
  }
  return ones;
}

// One means negative.
template <ptrdiff_t kStep>
HWY_INLINE LaneSet decodeSign(LaneCoder& coder, LaneContexts& contexts, LaneSet lanes, Surroundings<kStep> at) {
  const SignVote h(at.west(), at.east());
  const SignVote v(*at.above, *at.below);
  const LaneSet both = h.cast & v.cast;
  const LaneSet opposed = both & (h.negative ^ v.negative);
  const LaneSet uses[5] = {~(h.cast | v.cast), v.cast ^ both, h.cast ^ both, opposed, both ^ opposed};

  Bytes* const sign = contexts.sign;
  Bytes chosen =
      select(both, select(uses[3], sign[3], sign[4]), select(uses[2], sign[2], select(uses[1], sign[1], sign[0])));
  const LaneSet ones = coder.decode(lanes, chosen);
  K7Z_UNROLLED
  for (size_t i = 0; i < 5; ++i) sign[i] = select(uses[i], chosen, sign[i]);
  return ones ^ (lanes & (h.negative | (v.negative & ~h.cast)));
}

template <ptrdiff_t kStep>
HWY_INLINE LaneSet decodeRefinement(LaneCoder& coder, LaneContexts& contexts, LaneSet lanes, Surroundings<kStep> at) {
  const LaneSet again = at.here->refined;
  const LaneSet accompanied = at.withSignificantNeighbour() & ~again;
  Bytes* const refinement = contexts.refinement;
  Bytes chosen = select(again, refinement[2], select(accompanied, refinement[1], refinement[0]));
  const LaneSet ones = coder.decode(lanes, chosen);
  refinement[0] = select(again | accompanied, refinement[0], chosen);
  refinement[1] = select(accompanied, chosen, refinement[1]);
  refinement[2] = select(again, chosen, refinement[2]);
  return ones;
}

HWY_INLINE LaneSet decodeUniform(LaneCoder& coder, LaneSet lanes) {
  Bytes context = splat(kUniformState);
  return coder.decode(lanes, context);
}

}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
