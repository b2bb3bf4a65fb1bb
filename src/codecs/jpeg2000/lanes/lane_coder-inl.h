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

#include <cstring>

#include "codecs/jpeg2000/lanes/lane_ops-inl.h"
#include "runtime/endian.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::j2k::HWY_NAMESPACE {

// Where each lane stands in its unstuffed codeword.
class CodewordFeed {
 public:
  static constexpr size_t kWordsAhead = 3;
  using Ahead = std::array<Words, kWordsAhead>;

  void setBits(const uint8_t* bits) { bits_ = bits; }

  // Positions among the bits. From `end` on there are at least eight bytes of ones.
  void setCodeword(size_t lane, uint32_t start, uint32_t end) {
    positions_[wordOfLane(lane)] = start;
    ends_[wordOfLane(lane)] = end;
  }

  // Moves each lane on by so many bits, and fetches what then lies ahead.
  HWY_NOINLINE void advance(Bytes used) {
    alignas(64) PerLane<uint16_t> steps;
    for (size_t half = 0; half < 2; ++half) hn::Store(widen(half, used, splat(0)), kWords, &steps[half * kLanes / 2]);
    for (size_t i = 0; i < kLanes; ++i) positions_[i] = std::min(positions_[i] + steps[i], ends_[i]);

    alignas(64) std::array<uint16_t, 4 * kLanes> windows;
    for (size_t i = 0; i < kLanes; ++i) {
      const uint64_t window = readBigEndian64(bits_ + positions_[i] / 8) << positions_[i] % 8;
      std::memcpy(&windows[4 * i], &window, sizeof window);
    }
    for (size_t half = 0; half < 2; ++half) {
      Words incomplete;
      hn::LoadInterleaved4(kWords, &windows[2 * kLanes * half], incomplete, ahead_[half][2], ahead_[half][1],
                           ahead_[half][0]);
    }
  }

  HWY_INLINE const Ahead& ahead(size_t half) const { return ahead_[half]; }

 private:
  alignas(64) PerLane<uint32_t> positions_{};
  alignas(64) PerLane<uint32_t> ends_{};
  Ahead ahead_[2];
  const uint8_t* bits_ = nullptr;
};

class LaneCoder {
 public:
  // Starts on the feed's codewords, of which C takes the first 15 bits.
  HWY_INLINE void start(CodewordFeed& feed) {
    used_ = splat(0);
    refill(feed);
    for (size_t half = 0; half < 2; ++half) halves_[half].a = halves_[half].c = hn::Zero(kWords);
    renormalise(splat(15));
    for (Registers& half : halves_) half.a = hn::Set(kWords, 0x8000);
  }

  // The lanes whose next decision might need more bits than lie ahead. If there are any, refill first.
  HWY_INLINE LaneSet runsLow() const { return greater(used_, splat(16 * CodewordFeed::kWordsAhead - kLongestShift)); }

  HWY_INLINE void refill(CodewordFeed& feed) {
    feed.advance(used_);
    used_ = splat(0);
    K7Z_UNROLLED
    for (size_t i = 0; i < 2 * CodewordFeed::kWordsAhead; ++i) halves_[i % 2].ahead[i / 2] = feed.ahead(i % 2)[i / 2];
  }

  // Decodes a decision in each of `lanes`, moves their contexts on, and answers the lanes that got a one.
  HWY_INLINE LaneSet decode(LaneSet lanes, Bytes& contexts) {
    const Bytes qeLow = onlyIn(lanes, lookUpState<kQeLow>(contexts));
    const Bytes qeHigh = onlyIn(lanes, lookUpState<kQeHigh>(contexts));
    Words qeAboveC[2], qeAboveRest[2], restTops[2];
    K7Z_UNROLLED
    for (size_t half = 0; half < 2; ++half) {
      Registers& r = halves_[half];
      const Words qe = widen(half, qeLow, qeHigh);
      const Words rest = r.a - qe;
      qeAboveC[half] = hn::SaturatedSub(qe, r.c);
      qeAboveRest[half] = hn::SaturatedSub(qe, rest);
      restTops[half] = hn::ShiftRight<12>(rest);
      r.a = hn::IfThenElse(hn::Eq(qeAboveC[half], hn::Zero(kWords)), rest, qe);
      r.c = hn::Min(r.c, r.c - qe);  // Unchanged if the difference wraps.
    }
    const LaneSet inRest = equal(narrow(qeAboveC), splat(0));
    const LaneSet lps = inRest ^ equal(narrow(qeAboveRest), splat(0));
    const Bytes restTop = narrow(restTops);
    renormalise(select(inRest, lookUp(kRestShifts, restTop), lookUpState<kQeShifts>(contexts)));

    const LaneSet ones = (lps ^ greater(splat(0), contexts)) & lanes;
    // The more probable symbol only moves the state on if the rest fell below 8000.
    const Bytes afterMps = onlyIn(greater(splat(8), restTop), lookUpState<kChangeAfterMps>(contexts));
    contexts = contexts ^ select(lps, lookUpState<kChangeAfterLps>(contexts), afterMps);
    return ones;
  }

 private:
  static constexpr size_t kLongestShift = 15;

  struct Registers {
    Words a;
    Words c;
    CodewordFeed::Ahead ahead;
  };

  HWY_INLINE void renormalise(Bytes counts) {
    used_ += counts;
    K7Z_UNROLLED
    for (size_t half = 0; half < 2; ++half) {
      const Shifter shifter(half, counts);
      auto& [a, c, ahead] = halves_[half];
      a = shifter.shift(a);
      c = shifter.shift(c, ahead[0]);
      ahead[0] = shifter.shift(ahead[0], ahead[1]);
      ahead[1] = shifter.shift(ahead[1], ahead[2]);
      ahead[2] = shifter.shift(ahead[2]);
    }
  }

  Registers halves_[2];
  Bytes used_;  // Bits shifted in since the last refill.
};

}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
