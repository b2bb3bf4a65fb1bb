/*
 * Repairs the four planes of a Bayer image row by row. The bits of a plane's control word choose
 * its steps, which run in a fixed order: swap column pairs, shift the band, fix its outliers, fix
 * vertical outliers. The planes are exchanged after that, since words, offsets and band sources go
 * by the place a plane had before. The row functions in the first half are compiled for each SIMD
 * target of Highway, and the dispatch macros choose one at run time.
 */
#include "rawproc/corrections/frame_correction.h"

#include <algorithm>
#include <cstring>

#include "rawproc/image_size.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/corrections/frame_correction.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Exchanges the samples of each pair. The offsets are for the samples that end up on the left and on the right.
void swapPairs(uint16_t* samples, size_t count, int32_t leftOffset, int32_t rightOffset, int32_t top) {
  // Left samples lie in the even lanes, right ones in the odd. With offsets 5 and -3 the pair 100,
  // 200 becomes 205, 97.
  const Ints offsets = hn::OddEven(splatInt(rightOffset), splatInt(leftOffset));
  for (size_t x = 0; x < count; x += kLanes) {
    const Ints swapped = hn::Reverse2(kInts, loadSamples(samples + x));
    storeSamples(hn::Min(swapped + offsets, splatInt(top)), samples + x, count - x);
  }
}

// Both of these read a copy of the plane, from the sample that belongs to out[0].

void fixBandRow(const uint16_t* row, ptrdiff_t stride, uint16_t* out, size_t count) {
  const uint16_t *above = row - stride, *below = row + stride;
  for (size_t x = 0; x < count; x += kLanes) {
    const Ints nw = loadSamples(above + x - 1), n = loadSamples(above + x), ne = loadSamples(above + x + 1);
    const Ints w = loadSamples(row + x - 1), own = loadSamples(row + x), e = loadSamples(row + x + 1);
    const Ints sw = loadSamples(below + x - 1), s = loadSamples(below + x), se = loadSamples(below + x + 1);
    // Half the sum of the lowest and highest neighbours is the yardstick, but the mean is what
    // replaces the sample. With seven neighbours at 1000 and one at 3000 these are 2000 and 1250:
    // a sample of 900 is 1100 away and becomes 1250, one of 1000 stays.
    const Ints middle = hn::ShiftRight<1>(minOf(nw, n, ne, w, e, sw, s, se) + maxOf(nw, n, ne, w, e, sw, s, se));
    const Ints mean = hn::ShiftRight<3>(nw + n + ne + w + e + sw + s + se);
    storeSamples(hn::IfThenElse(hn::Abs(own - middle) > splatInt(1024), mean, own), out + x, count - x);
  }
}

void fixVerticalOutlierRow(const uint16_t* row, ptrdiff_t stride, uint16_t* out, size_t count) {
  for (size_t x = 0; x < count; x += kLanes) {
    const uint16_t* const at = row + x;
    const Ints own = loadSamples(at), near = loadSamples(at - stride) + loadSamples(at + stride);
    const Ints mean = hn::ShiftRight<2>(near + loadSamples(at - 2 * stride) + loadSamples(at + 2 * stride));
    // With a mean of 1000, a sample of 3048 stays and 3049 becomes 1000.
    storeSamples(hn::IfThenElse(hn::Abs(own - mean) > splatInt(2048), mean, own), out + x, count - x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {
namespace {

HWY_EXPORT(swapPairs);
HWY_EXPORT(fixBandRow);
HWY_EXPORT(fixVerticalOutlierRow);

// The faulty band. Its last column is shifted, but not searched for outliers.
constexpr size_t kBandFirst = 1532, kBandLast = 2052;
constexpr ptrdiff_t kBandSources[4] = {-1, -2, +1, -2};

void swapColumnPairs(const SamplePlane& plane, bool leftwards, int32_t fromOdd, int32_t toOdd, SampleDepth depth) {
  const auto top = static_cast<int32_t>(depth);
  // Swapped leftwards, the left sample comes from an odd column; otherwise it goes to one. The
  // limits keep the sum with a sample far from overflow.
  const int32_t left = std::clamp(leftwards ? fromOdd : toOdd, -top, top);
  const int32_t right = std::clamp(leftwards ? toOdd : fromOdd, -top, top);
  forEachRow(plane.height, [&](size_t y) {
    // At a width of 8 the count is 6, for columns 1 to 6 or 0 to 5.
    HWY_DYNAMIC_DISPATCH(swapPairs)(plane.row(y) + (leftwards ? 0 : 1), (plane.width - 1) / 2 * 2, left, right, top);
  });
}

void shiftBand(const SamplePlane& plane, ptrdiff_t source) {
  // A source to the right needs one more column, so at a width of 2000 and a source of +1 the last
  // column written is 1998.
  const size_t end = std::min(kBandLast + 1, plane.width - std::max<ptrdiff_t>(source, 0));
  if (end <= kBandFirst) return;
  forEachRow(plane.height, [&](size_t y) {
    uint16_t* const band = plane.row(y) + kBandFirst;
    std::memmove(band, band + source, (end - kBandFirst) * sizeof *band);
  });
}

using RowFix = void (*)(const uint16_t* row, ptrdiff_t stride, uint16_t* out, size_t count);

// Fixes all but a margin of the plane, judging every sample by the plane as it was.
void fixFromCopy(const SamplePlane& plane, ImageSize margin, RowFix fix) {
  if (plane.width <= 2 * margin.width || plane.height <= 2 * margin.height) return;
  const PlaneStore store(1, plane.width, plane.height);
  const SamplePlane copy = store[0];
  // The copy must be complete before the next loop, whose rows read their neighbours while other
  // cores overwrite the plane.
  forEachRow(plane.height, [&](size_t y) { std::copy_n(plane.row(y), plane.width, copy.row(y)); });
  forEachRow(plane.height - 2 * margin.height, [&](size_t i) {
    const size_t y = margin.height + i;
    fix(copy.row(y) + margin.width, copy.stride, plane.row(y) + margin.width, plane.width - 2 * margin.width);
  });
}

void fixColumnBand(const SamplePlane& plane) {
  if (plane.width <= kBandFirst) return;
  // The outer columns serve as neighbours: in a wide enough plane 1531 to 2052 are read and 1532
  // to 2051 fixed.
  const size_t first = kBandFirst - 1, end = std::min(kBandLast + 1, plane.width);
  fixFromCopy(plane.window(first, 0, end - first, plane.height), {1, 1}, HWY_DYNAMIC_DISPATCH(fixBandRow));
}

void permutePlanes(const std::array<SamplePlane, 4>& planes, const std::array<int32_t, 4>& map) {
  forEachRow(planes[0].height, [&](size_t y) {
    uint16_t pieces[4][kMaxRowLength];
    for (size_t x = 0; x < planes[0].width; x += kMaxRowLength) {
      const size_t count = std::min(kMaxRowLength, planes[0].width - x);
      // All four are saved before one is overwritten, as the map may go in a circle. A map of 1,
      // 0, 2, 3 exchanges the first two.
      for (size_t i = 0; i < 4; ++i) std::copy_n(planes[i].row(y) + x, count, pieces[i]);
      for (size_t i = 0; i < 4; ++i) std::copy_n(pieces[std::clamp(map[i], 0, 3)], count, planes[i].row(y) + x);
    }
  });
}

}  // namespace

void correctFrame(const BayerPlanes& planes, const FrameCorrection& correction, bool differencesHeld,
                  SampleDepth depth) {
  constexpr FrameCorrection kNone;
  if (correction.control == kNone.control) return;
  if (differencesHeld) inverseInnerColorDifference(planes, depth);
  for (size_t i = 0; i < 4; ++i) {
    const SamplePlane plane = planes.all()[i];
    const uint32_t word = correction.control[i];
    const int32_t* const offsets = &correction.swapOffsets[2 * i];
    if (word & kSwapColumnPairs) swapColumnPairs(plane, word & kSwapLeftwards, offsets[0], offsets[1], depth);
    if (word & kShiftBand) shiftBand(plane, kBandSources[i]);
    if (word & kFixBandOutliers) fixColumnBand(plane);
    if (word & kFixVerticalOutliers) fixFromCopy(plane, {0, 2}, HWY_DYNAMIC_DISPATCH(fixVerticalOutlierRow));
  }
  if (correction.planeMap != kNone.planeMap) permutePlanes(planes.all(), correction.planeMap);
  // This comes after the exchange, so that the differences are taken between the planes in their
  // final places.
  if (differencesHeld) forwardInnerInterPlane(planes, depth);
}

}  // namespace k7z
#endif
