// The few operations that the lane decoder is written in: a byte for each lane, and sets of lanes.
#if defined(K7Z_LANE_OPS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_LANE_OPS_INL_H
#undef K7Z_LANE_OPS_INL_H
#else
#define K7Z_LANE_OPS_INL_H
#endif

#include <hwy/highway.h>

#include <array>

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

constexpr hn::ScalableTag<uint8_t> kBytes;
constexpr hn::ScalableTag<uint16_t> kWords;
constexpr size_t kLanes = hn::MaxLanes(kBytes);

using Bytes = hn::Vec<decltype(kBytes)>;
using Words = hn::Vec<decltype(kWords)>;  // half of the lanes

template <class T>
using PerLane = std::array<T, kLanes>;

HWY_INLINE Bytes splat(uint8_t value) { return hn::Set(kBytes, value); }
HWY_INLINE Bytes load(const PerLane<uint8_t>& values) { return hn::LoadU(kBytes, values.data()); }

// The indexes are below 16, and the table is aligned to that.
HWY_INLINE Bytes lookUp(const uint8_t* table, Bytes indexes) {
  return hn::TableLookupBytes(hn::LoadDup128(kBytes, table), indexes);
}

#if HWY_TARGET == HWY_AVX3

// A bit for each lane: the logic runs in the integer unit, beside the vectors.
using LaneSet = uint64_t;

HWY_INLINE LaneSet noLanes() { return 0; }
HWY_INLINE bool any(LaneSet lanes) { return lanes != 0; }
HWY_INLINE LaneSet equal(Bytes a, Bytes b) { return hn::Eq(a, b).raw; }
HWY_INLINE Bytes select(LaneSet lanes, Bytes yes, Bytes no) { return {_mm512_mask_blend_epi8(lanes, no.raw, yes.raw)}; }
HWY_INLINE Bytes addWhere(LaneSet lanes, Bytes sum, Bytes term) {
  return {_mm512_mask_add_epi8(sum.raw, lanes, sum.raw, term.raw)};
}

#else

// FF for each member: these targets cannot turn bits into lanes and back cheaply.
using LaneSet = Bytes;

HWY_INLINE LaneSet operator~(LaneSet lanes) { return hn::Not(lanes); }
HWY_INLINE LaneSet noLanes() { return hn::Zero(kBytes); }
HWY_INLINE bool any(LaneSet lanes) { return !hn::AllFalse(kBytes, hn::MaskFromVec(lanes)); }
HWY_INLINE LaneSet equal(Bytes a, Bytes b) { return hn::VecFromMask(kBytes, hn::Eq(a, b)); }
HWY_INLINE Bytes select(LaneSet lanes, Bytes yes, Bytes no) { return hn::IfThenElse(hn::MaskFromVec(lanes), yes, no); }
HWY_INLINE Bytes addWhere(LaneSet lanes, Bytes sum, Bytes term) { return sum + (lanes & term); }

#endif

// Signed, so for values below 128.
HWY_INLINE LaneSet greater(Bytes a, Bytes b) {
  const hn::RebindToSigned<decltype(kBytes)> d;
  const auto mask = hn::Gt(hn::BitCast(d, a), hn::BitCast(d, b));
#if HWY_TARGET == HWY_AVX3
  return mask.raw;
#else
  return hn::BitCast(kBytes, hn::VecFromMask(d, mask));
#endif
}

}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
