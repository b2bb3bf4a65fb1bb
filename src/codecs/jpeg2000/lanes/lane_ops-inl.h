// The few operations that the lane decoder is written in. All that differs between instruction sets is here.
#if defined(K7Z_LANE_OPS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_LANE_OPS_INL_H
#undef K7Z_LANE_OPS_INL_H
#else
#define K7Z_LANE_OPS_INL_H
#endif

#include <hwy/highway.h>

#include <array>

#include "codecs/jpeg2000/lanes/lane_tables.h"

// Arrays of vectors only stay in registers if their loops are gone early.
#define K7Z_UNROLLED _Pragma("GCC unroll 16")

// On AVX-512 the lanes also need byte permutes and double shifts, which the dispatch checks for.
#if HWY_TARGET == HWY_AVX3
#undef HWY_TARGET_STR
#define HWY_TARGET_STR HWY_TARGET_STR_AVX3 ",avx512vbmi,avx512vbmi2"
#endif

HWY_BEFORE_NAMESPACE();
namespace k7z::j2k::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// ---- A byte for each lane

constexpr hn::ScalableTag<uint8_t> kBytes;
constexpr size_t kLanes = hn::MaxLanes(kBytes);
using Bytes = hn::Vec<decltype(kBytes)>;

template <class T>
using PerLane = std::array<T, kLanes>;

HWY_INLINE Bytes splat(uint8_t value) { return hn::Set(kBytes, value); }
HWY_INLINE Bytes load(const PerLane<uint8_t>& values) { return hn::LoadU(kBytes, values.data()); }

// The indexes are below 16, and the table is aligned to that.
HWY_INLINE Bytes lookUp(const uint8_t* table, Bytes indexes) {
  return hn::TableLookupBytes(hn::LoadDup128(kBytes, table), indexes);
}

// lookUpState gives the entry of each context's state.
#if HWY_TARGET == HWY_AVX3
template <const StateTable& kTable>
HWY_INLINE Bytes lookUpState(Bytes contexts) {
  return {_mm512_maskz_permutexvar_epi8(~0ull, contexts.raw, load(kTable).raw)};
}
#elif HWY_TARGET == HWY_NEON
template <const StateTable& kTable>
HWY_INLINE Bytes lookUpState(Bytes contexts) {
  return Bytes(vqtbl3q_u8(vld1q_u8_x3(kTable.data()), (contexts & splat(kMpsBit - 1)).raw));
}
#else
template <const StateTable& kTable>
HWY_INLINE Bytes lookUpState(Bytes contexts) {
  // A shuffle reads 16 entries, wraps above them and answers 0 below them. So each further 16 hold a difference.
  alignas(16) static constexpr StateTable kSteps = [] {
    StateTable steps = kTable;
    for (size_t i = 16; i < steps.size(); ++i) steps[i] ^= kTable[i - 16];
    return steps;
  }();
  const Bytes states = contexts & splat(kMpsBit - 1);
  return lookUp(&kSteps[0], states) ^ lookUp(&kSteps[16], states - splat(16)) ^ lookUp(&kSteps[32], states - splat(32));
}
#endif

// ---- Sets of lanes

#if HWY_TARGET == HWY_AVX3
// A bit for each lane: the logic runs in the integer unit, beside the vectors.
using LaneSet = uint64_t;

template <class Mask>
HWY_INLINE LaneSet toLaneSet(Mask mask) {
  return mask.raw;
}
HWY_INLINE auto toMask(LaneSet lanes) { return hn::Mask<decltype(kBytes)>{lanes}; }
HWY_INLINE LaneSet noLanes() { return 0; }
HWY_INLINE bool any(LaneSet lanes) { return lanes != 0; }
HWY_INLINE Bytes addWhere(LaneSet lanes, Bytes sum, Bytes term) {
  return {_mm512_mask_add_epi8(sum.raw, lanes, sum.raw, term.raw)};
}
#else
// FF for each member: these targets cannot turn bits into lanes and back cheaply.
using LaneSet = Bytes;

template <class Mask>
HWY_INLINE LaneSet toLaneSet(Mask mask) {
  return hn::VecFromMask(kBytes, hn::RebindMask(kBytes, mask));
}
HWY_INLINE auto toMask(LaneSet lanes) { return hn::MaskFromVec(lanes); }
HWY_INLINE LaneSet operator~(LaneSet lanes) { return hn::Not(lanes); }
HWY_INLINE LaneSet noLanes() { return splat(0); }
HWY_INLINE bool any(LaneSet lanes) { return !hn::AllFalse(kBytes, toMask(lanes)); }
HWY_INLINE Bytes addWhere(LaneSet lanes, Bytes sum, Bytes term) { return sum + (lanes & term); }
#endif

HWY_INLINE Bytes select(LaneSet lanes, Bytes yes, Bytes no) { return hn::IfThenElse(toMask(lanes), yes, no); }
HWY_INLINE Bytes onlyIn(LaneSet lanes, Bytes values) { return hn::IfThenElseZero(toMask(lanes), values); }
HWY_INLINE LaneSet equal(Bytes a, Bytes b) { return toLaneSet(hn::Eq(a, b)); }

// Of the bytes as signed numbers.
HWY_INLINE LaneSet greater(Bytes a, Bytes b) {
  const hn::RebindToSigned<decltype(kBytes)> d;
  return toLaneSet(hn::Gt(hn::BitCast(d, a), hn::BitCast(d, b)));
}

// ---- A 16-bit word for each lane, in two halves: the first and the last eight of every sixteen lanes

constexpr hn::ScalableTag<uint16_t> kWords;
using Words = hn::Vec<decltype(kWords)>;

constexpr size_t wordOfLane(size_t lane) { return lane / 8 % 2 * kLanes / 2 + lane / 16 * 8 + lane % 8; }

HWY_INLINE Words widen(size_t half, Bytes low, Bytes high) {
  return hn::BitCast(kWords,
                     half == 0 ? hn::InterleaveLower(kBytes, low, high) : hn::InterleaveUpper(kBytes, low, high));
}

// Words below 8000 hex; those above 127 become 127.
HWY_INLINE Bytes narrow(const Words (&halves)[2]) {
#if HWY_TARGET == HWY_AVX3
  return {_mm512_packs_epi16(halves[0].raw, halves[1].raw)};
#elif HWY_TARGET == HWY_AVX2
  return {_mm256_packs_epi16(halves[0].raw, halves[1].raw)};
#elif HWY_TARGET == HWY_NEON
  const int8x8_t first = vqmovn_s16(vreinterpretq_s16_u16(halves[0].raw));
  return Bytes(vreinterpretq_u8_s8(vqmovn_high_s16(first, vreinterpretq_s16_u16(halves[1].raw))));
#else
  return {_mm_packs_epi16(halves[0].raw, halves[1].raw)};
#endif
}

// Shifts each word of one half to the left by its lane's count, 0..15.
class Shifter {
 public:
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_NEON
  HWY_INLINE Shifter(size_t half, Bytes counts) : by_(widen(half, counts, splat(0))) {}
  HWY_INLINE Words shift(Words value) const { return hn::Shl(value, by_); }
#else
  // These targets can only multiply by a power of two.
  HWY_INLINE Shifter(size_t half, Bytes counts)
      : by_(widen(half, lookUp(kPowersLow, counts), lookUp(kPowersHigh, counts))) {}
  HWY_INLINE Words shift(Words value) const { return value * by_; }
#endif

  // The top bits of `below` come in.
  HWY_INLINE Words shift(Words value, Words below) const {
#if HWY_TARGET == HWY_AVX3
    return {_mm512_shldv_epi16(value.raw, below.raw, by_.raw)};
#elif HWY_TARGET == HWY_NEON
    return shift(value) | Words(vshlq_u16(below.raw, vreinterpretq_s16_u16((by_ - hn::Set(kWords, 16)).raw)));
#else
    return shift(value) | hn::MulHigh(below, by_);
#endif
  }

 private:
  Words by_;
};

}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
