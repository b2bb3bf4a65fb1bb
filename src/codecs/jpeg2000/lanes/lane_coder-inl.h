// The arithmetic decoder of ISO 15444-1 annex C, once in each lane.
//
// A decision splits the interval A into Qe at the bottom and the rest. C says which part holds the codeword; that part
// becomes the interval, and is shifted up until its top bit is set. It is the less probable symbol if it is the smaller
// part. Lanes without a decision get Qe = 0, with which nothing changes.
#if defined(K7Z_LANE_CODER_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_LANE_CODER_INL_H
#undef K7Z_LANE_CODER_INL_H
#else
#define K7Z_LANE_CODER_INL_H
#endif

#include "codecs/jpeg2000/lanes/lane_ops-inl.h"
#include "codecs/jpeg2000/lanes/lane_tables.h"
#include "runtime/endian.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::j2k::HWY_NAMESPACE {

#if HWY_TARGET == HWY_AVX3

// The two halves are the lower and the upper lanes.
constexpr size_t wordOfLane(size_t lane) { return lane; }

using Shift = Words;
HWY_INLINE Words shiftLeft(Words value, Shift shift) { return hn::Shl(value, shift); }
HWY_INLINE Words shiftIn(Words value, Words below, Shift shift) {
  return {_mm512_shldv_epi16(value.raw, below.raw, shift.raw)};
}

#else

// The two halves are the even and the odd lanes, which part and join without crossing a word.
constexpr size_t wordOfLane(size_t lane) { return lane % 2 * kLanes / 2 + lane / 2; }

HWY_INLINE Words asWords(Bytes bytes) { return hn::BitCast(kWords, bytes); }
HWY_INLINE Bytes asBytes(Words words) { return hn::BitCast(kBytes, words); }
HWY_INLINE Bytes joinHalves(Words evenInLowBytes, Words oddInHighBytes) {
  return hn::OddEven(asBytes(oddInHighBytes), asBytes(evenInLowBytes));
}
HWY_INLINE Words halfOf(size_t half, Bytes low, Bytes high) {
  return asWords(half == 0 ? joinHalves(asWords(low), hn::ShiftLeft<8>(asWords(high)))
                           : joinHalves(hn::ShiftRight<8>(asWords(low)), asWords(high)));
}

#if HWY_TARGET == HWY_NEON

using Shift = Words;
HWY_INLINE Shift shiftOf(size_t half, Bytes counts) { return halfOf(half, counts, splat(0)); }
HWY_INLINE Words shiftLeft(Words value, Shift shift) { return hn::Shl(value, shift); }
HWY_INLINE Words shiftIn(Words value, Words below, Shift shift) {
  // A negative count shifts to the right.
  return hn::Shl(value, shift) | Words(vshlq_u16(below.raw, vreinterpretq_s16_u16((shift - hn::Set(kWords, 16)).raw)));
}

constexpr StateTable<uint8_t> prepared(StateTable<uint8_t> table) { return table; }
HWY_INLINE Bytes lookUpState(const StateTable<uint8_t>& table, Bytes states) {
  return Bytes(vqtbl3q_u8(vld1q_u8_x3(table.data()), states.raw));
}

#else

// Before AVX-512, words can only be shifted by different counts by multiplying them.
using Shift = Words;
HWY_INLINE Shift shiftOf(size_t half, Bytes counts) {
  alignas(16) static constexpr uint8_t kLow[16] = {1, 2, 4, 8, 16, 32, 64, 128};
  alignas(16) static constexpr uint8_t kHigh[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128};
  return halfOf(half, lookUp(kLow, counts), lookUp(kHigh, counts));
}
HWY_INLINE Words shiftLeft(Words value, Shift shift) { return value * shift; }
HWY_INLINE Words shiftIn(Words value, Words below, Shift shift) { return value * shift | hn::MulHigh(below, shift); }

// A shuffle reads 16 entries, wraps beyond them and answers 0 below them. So each further 16 hold their difference.
constexpr StateTable<uint8_t> prepared(StateTable<uint8_t> table) {
  for (size_t i = table.size(); i-- > 16;) table[i] ^= table[i - 16];
  return table;
}
HWY_INLINE Bytes lookUpState(const StateTable<uint8_t>& table, Bytes states) {
  return lookUp(&table[0], states) ^ lookUp(&table[16], states - splat(16)) ^ lookUp(&table[32], states - splat(32));
}

#endif
#endif

// The registers of half the lanes.
struct CoderRegisters {
  static constexpr int kBitsAhead = 48;
  static constexpr int kLongestShift = 15;

  Words a;
  Words c;
  Words ahead[3];  // the codeword's next bits

  HWY_INLINE void renormalise(Words interval, Words offset, Shift shift) {
    a = shiftLeft(interval, shift);
    c = shiftIn(offset, ahead[0], shift);
    ahead[0] = shiftIn(ahead[0], ahead[1], shift);
    ahead[1] = shiftIn(ahead[1], ahead[2], shift);
    ahead[2] = shiftLeft(ahead[2], shift);
  }
};

// Where each lane stands in its unstuffed codeword.
class CodewordFeed {
 public:
  // Bit positions in `bits`. From `end` on there are at least eight bytes of ones.
  void setCodeword(size_t lane, uint32_t start, uint32_t end) {
    positions_[wordOfLane(lane)] = start;
    ends_[wordOfLane(lane)] = end;
  }

  // Moves on by `used` and fetches what then lies ahead.
  HWY_NOINLINE void advance() {
    for (size_t i = 0; i < kLanes; ++i) positions_[i] = std::min(positions_[i] + used[i], ends_[i]);
    alignas(64) PerLane<uint64_t> windows;
    for (size_t i = 0; i < kLanes; ++i) windows[i] = readBigEndian64(bits + positions_[i] / 8) << positions_[i] % 8;
    for (size_t half = 0; half < 2; ++half) {
      Words unused;
      const auto* words = reinterpret_cast<const uint16_t*>(&windows[half * kLanes / 2]);
      hn::LoadInterleaved4(kWords, words, unused, ahead[half][2], ahead[half][1], ahead[half][0]);
    }
  }

  const uint8_t* bits = nullptr;
  alignas(64) PerLane<uint16_t> used{};
  Words ahead[2][3];

 private:
  alignas(64) PerLane<uint32_t> positions_{};
  alignas(64) PerLane<uint32_t> ends_{};
};

class LaneCoder {
 public:
  // Starts on the feed's codewords, of which C takes the first 15 bits.
  HWY_INLINE void start(CodewordFeed& feed) {
    clearUsed();
    refill(feed);
    for (CoderRegisters& half : halves_) {
      half.a = hn::Set(kWords, 0x8000);
      half.c = hn::ShiftRight<1>(half.ahead[0]);
    }
    feed.used.fill(15);
    fetch(feed);
  }

  // Whether the next decision might shift in more bits than lie ahead.
  HWY_INLINE LaneSet runsLow() const;

  HWY_INLINE void refill(CodewordFeed& feed) {
    storeUsed(feed);
    clearUsed();
    fetch(feed);
  }

  // Decodes a decision in each of `lanes`, moves their contexts on, and answers those that got a one.
  HWY_INLINE LaneSet decode(LaneSet lanes, Bytes& contexts);

 private:
  static constexpr int kMostUsed = CoderRegisters::kBitsAhead - CoderRegisters::kLongestShift;

  HWY_INLINE void fetch(CodewordFeed& feed) {
    feed.advance();
    K7Z_UNROLLED
    for (size_t i = 0; i < 6; ++i) halves_[i / 3].ahead[i % 3] = feed.ahead[i / 3][i % 3];
  }

  HWY_INLINE void clearUsed();
  HWY_INLINE void storeUsed(CodewordFeed& feed) const;

  CoderRegisters halves_[2];
#if HWY_TARGET == HWY_AVX3
  Words used_[2];  // bits shifted since the last refill
#else
  Bytes used_;
#endif
};

#if HWY_TARGET == HWY_AVX3

HWY_INLINE void LaneCoder::clearUsed() { used_[0] = used_[1] = hn::Zero(kWords); }
HWY_INLINE void LaneCoder::storeUsed(CodewordFeed& feed) const {
  hn::Store(used_[0], kWords, &feed.used[0]);
  hn::Store(used_[1], kWords, &feed.used[kLanes / 2]);
}
HWY_INLINE LaneSet LaneCoder::runsLow() const {
  return greater(hn::BitCast(kBytes, hn::Max(used_[0], used_[1])), splat(kMostUsed));
}

HWY_INLINE __m512i lookUpWords(const StateTable<uint16_t>& table, __mmask32 lanes, __m512i states) {
  return _mm512_maskz_permutex2var_epi16(lanes, _mm512_load_si512(&table[0]), states, _mm512_load_si512(&table[32]));
}

HWY_INLINE LaneSet LaneCoder::decode(LaneSet lanes, Bytes& contexts) {
  alignas(64) static constexpr auto kQe = tableOfStates<uint16_t>([](MqState state, size_t) { return state.qe; });
  alignas(64) static constexpr auto kQeShifts = tableOfStates<uint16_t>(qeShift);
  alignas(64) static constexpr uint16_t kRestShifts[32] = {0, 0, 0, 0, 2, 2, 2, 2,
                                                           1, 1, 1, 1, 1, 1, 1, 1};  // by the top 5 bits

  __mmask32 lessProbable[2];
  __mmask32 shifted[2];
  K7Z_UNROLLED
  for (size_t half = 0; half < 2; ++half) {
    CoderRegisters& r = halves_[half];
    const __m512i states = _mm512_cvtepu8_epi16(
        (half == 0 ? hn::LowerHalf(contexts) : hn::UpperHalf(hn::Half<decltype(kBytes)>(), contexts)).raw);
    const Words qe{lookUpWords(kQe, static_cast<__mmask32>(lanes >> 32 * half), states)};
    const Words rest = r.a - qe;
    const __mmask32 inRest = _mm512_cmpge_epu16_mask(r.c.raw, qe.raw);
    const Words shift{_mm512_mask_permutexvar_epi16(lookUpWords(kQeShifts, ~0u, states), inRest,
                                                    hn::ShiftRight<11>(rest).raw, _mm512_load_si512(kRestShifts))};
    lessProbable[half] = _kxor_mask32(inRest, _mm512_cmpge_epu16_mask(rest.raw, qe.raw));
    shifted[half] = _mm512_test_epi16_mask(shift.raw, shift.raw);
    r.renormalise({_mm512_mask_blend_epi16(inRest, qe.raw, rest.raw)},
                  {_mm512_mask_sub_epi16(r.c.raw, inRest, r.c.raw, qe.raw)}, shift);
    used_[half] += shift;
  }
  const __mmask64 lps = _mm512_kunpackd(lessProbable[1], lessProbable[0]);
  const LaneSet ones = (lps ^ _mm512_movepi8_mask(contexts.raw)) & lanes;
  const __m512i afterMps =
      _mm512_maskz_permutexvar_epi8(_mm512_kunpackd(shifted[1], shifted[0]), contexts.raw, load(kChangeAfterMps).raw);
  contexts = contexts ^ Bytes { _mm512_mask_permutexvar_epi8(afterMps, lps, contexts.raw, load(kChangeAfterLps).raw) };
  return ones;
}

#else

HWY_INLINE void LaneCoder::clearUsed() { used_ = splat(0); }
HWY_INLINE void LaneCoder::storeUsed(CodewordFeed& feed) const {
  for (size_t half = 0; half < 2; ++half)
    hn::Store(halfOf(half, used_, splat(0)), kWords, &feed.used[half * kLanes / 2]);
}
HWY_INLINE LaneSet LaneCoder::runsLow() const { return greater(used_, splat(kMostUsed)); }

HWY_INLINE Words atLeast(Words value, Words bound) {
  return hn::VecFromMask(kWords, hn::Eq(hn::Max(value, bound), value));
}

HWY_INLINE LaneSet LaneCoder::decode(LaneSet lanes, Bytes& contexts) {
  alignas(16) static constexpr auto kQeLow =
      prepared(tableOfStates<uint8_t>([](MqState state, size_t) { return state.qe; }));
  alignas(16) static constexpr auto kQeHigh =
      prepared(tableOfStates<uint8_t>([](MqState state, size_t) { return state.qe >> 8; }));
  alignas(16) static constexpr auto kQeShifts = prepared(tableOfStates<uint8_t>(qeShift));
  alignas(16) static constexpr auto kAfterMps = prepared(kChangeAfterMps);
  alignas(16) static constexpr auto kAfterLps = prepared(kChangeAfterLps);
  alignas(16) static constexpr uint8_t kRestShifts[16] = {0, 0, 2, 2, 1, 1, 1, 1};  // by the top 4 bits

  const Bytes states = contexts & splat(kMpsBit - 1);
  const Bytes qeLow = lookUpState(kQeLow, states) & lanes;
  const Bytes qeHigh = lookUpState(kQeHigh, states) & lanes;
  Words qe[2], rest[2], inRest[2], restIsLarger[2];
  K7Z_UNROLLED
  for (size_t half = 0; half < 2; ++half) {
    qe[half] = halfOf(half, qeLow, qeHigh);
    rest[half] = halves_[half].a - qe[half];
    inRest[half] = atLeast(halves_[half].c, qe[half]);
    restIsLarger[half] = atLeast(rest[half], qe[half]);
  }
  const LaneSet lanesInRest = joinHalves(inRest[0], inRest[1]);
  const LaneSet lps = lanesInRest ^ joinHalves(restIsLarger[0], restIsLarger[1]);
  const Bytes restShifts = lookUp(kRestShifts, joinHalves(hn::ShiftRight<12>(rest[0]), hn::ShiftRight<4>(rest[1])));
  const Bytes shifts = select(lanesInRest, restShifts, lookUpState(kQeShifts, states));
  K7Z_UNROLLED
  for (size_t half = 0; half < 2; ++half) {
    const Words interval = hn::IfThenElse(hn::MaskFromVec(inRest[half]), rest[half], qe[half]);
    halves_[half].renormalise(interval, halves_[half].c - (qe[half] & inRest[half]), shiftOf(half, shifts));
  }
  used_ += shifts;

  const LaneSet ones = (lps ^ greater(splat(0), contexts)) & lanes;
  const Bytes change = select(lps, lookUpState(kAfterLps, states), lookUpState(kAfterMps, states));
  contexts = contexts ^ (change & greater(shifts, splat(0)));
  return ones;
}

#endif

}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
