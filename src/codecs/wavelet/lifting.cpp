/*
 * Undoes the wavelet by lifting: even samples are restored first, from the high-pass ones beside
 * them, and odd samples then from the finished even ones. synthesiseRow does both steps along a
 * row; down the columns the caller runs undoUpdate on the even rows around a high-pass row before
 * undoPrediction on that row. The code between the Highway namespace macros is compiled once for
 * each target, and the plain functions at the end choose among the results at run time.
 */
#include "codecs/wavelet/lifting.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this very file again under this name, so it has to follow the file if
// that moves.
#define HWY_TARGET_INCLUDE "codecs/wavelet/lifting.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace k7z::wavelet::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Lanes are unsigned, so that they wrap. Edges and the ends of rows use the same steps on vectors of one lane.
constexpr hn::ScalableTag<uint32_t> kWide;
constexpr hn::CappedTag<uint32_t, 1> kOne;

template <class D>
HWY_INLINE auto load(D d, const int32_t* from) {
  return hn::LoadU(d, reinterpret_cast<const uint32_t*>(from));
}

template <class V>
HWY_INLINE void store(V value, int32_t* to) {
  hn::StoreU(value, hn::DFromV<V>(), reinterpret_cast<uint32_t*>(to));
}

// sum / 2^Bits, with halves rounded up.
template <int Bits, class V>
HWY_INLINE V divide(V sum) {
  const hn::DFromV<V> d;
  // The shift needs signed lanes to keep the sign. With Bits = 2, a sum of 6 gives (6 + 2) >> 2 =
  // 2 and -6 gives (-6 + 2) >> 2 = -1.
  const auto biased = hn::BitCast(hn::RebindToSigned<decltype(d)>(), hn::Add(sum, hn::Set(d, 1u << (Bits - 1))));
  return hn::BitCast(d, hn::ShiftRight<Bits>(biased));
}

template <class V>
HWY_INLINE V evenSample(V low, V highBefore, V highAfter) {
  return hn::Sub(low, divide<2>(hn::Add(highBefore, highAfter)));
}

// At the start the missing high-pass sample mirrors the one after, and (2h + 2) >> 2 equals (h +
// 1) >> 1: for h = 3 both give 2.
template <class V>
HWY_INLINE V firstEvenSample(V low, V highAfter) {
  return hn::Sub(low, divide<1>(highAfter));
}

template <class V>
HWY_INLINE V oddSample(V high, V evenBefore, V evenAfter) {
  return hn::Add(high, divide<1>(hn::Add(evenBefore, evenAfter)));
}

void synthesiseRow(const int32_t* low, const int32_t* high, int32_t* out, size_t width) {
  const size_t lowCount = (width + 1) / 2;
  const size_t highCount = width / 2;
  const auto evenAt = [&](size_t k) HWY_ATTR {
    // At an odd width the last even sample has no high-pass one after it, so the last is used
    // twice. The least width of 3 keeps highCount - 1 from wrapping.
    const auto after = load(kOne, high + std::min(k, highCount - 1));
    return k == 0 ? firstEvenSample(load(kOne, low), after)
                  : evenSample(load(kOne, low + k), load(kOne, high + k - 1), after);
  };
  const auto pairAt = [&](size_t k) HWY_ATTR {
    const auto even = evenAt(k);
    store(even, out + 2 * k);
    // At an odd width the last even sample has no odd partner, and storing one would write past
    // the row.
    if (k == highCount) return;
    const auto detail = load(kOne, high + k);
    // The last odd sample of an even width has an even one on its left only. Mirrored, the mean of
    // the two is that sample itself, so a plain sum will do.
    store(k + 1 < lowCount ? oddSample(detail, even, evenAt(k + 1)) : hn::Add(detail, even), out + 2 * k + 1);
  };

  pairAt(0);
  size_t k = 1;
  // The furthest load is high[k + lanes], hence the strict comparison. With 8 lanes and a width of
  // 20, highCount is 10: one vector step at k = 1 reads up to high[9], and pair 9 is left for the
  // loop below.
  for (; k + hn::Lanes(kWide) < highCount; k += hn::Lanes(kWide)) {
    const auto detail = load(kWide, high + k);
    const auto even = evenSample(load(kWide, low + k), load(kWide, high + k - 1), detail);
    const auto nextEven = evenSample(load(kWide, low + k + 1), detail, load(kWide, high + k + 1));
    hn::StoreInterleaved2(even, oddSample(detail, even, nextEven), kWide, reinterpret_cast<uint32_t*>(out + 2 * k));
  }
  for (; k < lowCount; ++k) pairAt(k);
}

// row[x] = step(d, x), for a tag d of any width.
template <class Step>
HWY_INLINE void replaceRow(int32_t* row, size_t width, Step step) {
  // The row can be overwritten in place because a step reads it at x alone; no later step needs an
  // old value.
  size_t x = 0;
  for (; x + hn::Lanes(kWide) <= width; x += hn::Lanes(kWide)) store(step(kWide, x), row + x);
  for (; x < width; ++x) store(step(kOne, x), row + x);
}

void undoUpdate(int32_t* low, const int32_t* above, const int32_t* below, size_t width) {
  replaceRow(low, width, [=](auto d, size_t x) HWY_ATTR {
    return above ? evenSample(load(d, low + x), load(d, above + x), load(d, below + x))
                 : firstEvenSample(load(d, low + x), load(d, below + x));
  });
}

void undoPrediction(int32_t* high, const int32_t* above, const int32_t* below, size_t width) {
  replaceRow(high, width, [=](auto d, size_t x) HWY_ATTR {
    return below ? oddSample(load(d, high + x), load(d, above + x), load(d, below + x))
                 : hn::Add(load(d, high + x), load(d, above + x));
  });
}

}  // namespace
}  // namespace k7z::wavelet::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z::wavelet {

HWY_EXPORT(synthesiseRow);
HWY_EXPORT(undoUpdate);
HWY_EXPORT(undoPrediction);

void synthesiseRow(const int32_t* low, const int32_t* high, int32_t* out, size_t width) {
  HWY_DYNAMIC_DISPATCH(synthesiseRow)(low, high, out, width);
}

void undoUpdate(int32_t* low, const int32_t* above, const int32_t* below, size_t width) {
  HWY_DYNAMIC_DISPATCH(undoUpdate)(low, above, below, width);
}

void undoPrediction(int32_t* high, const int32_t* above, const int32_t* below, size_t width) {
  HWY_DYNAMIC_DISPATCH(undoPrediction)(high, above, below, width);
}

}  // namespace k7z::wavelet
#endif
