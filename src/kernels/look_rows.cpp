/*
 * Applies a colour look to a row of pixels: it scales codes to floats, bends each channel by gain,
 * lift and gamma, mixes the channels through a matrix, and interpolates in a 3D table. The table
 * lookup takes two passes over the row: the first replaces the colours by sorted cell fractions
 * and notes lattice offsets in a side buffer, and the second turns both into output colours. The
 * work is compiled for each SIMD target, and the public functions at the end choose one at run
 * time.
 */
#include "kernels/look_rows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/look_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/logarithm-inl.h"
#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

void normalizeCodes(const SampleRow& codes, RgbRow& out) {
  out.span = codes.span;
  for (size_t c = 0; c < 3; ++c) {
    for (size_t x = 0; x < codes.span.count; x += kLanes)
      storeFloats(toFloats(loadSamples(codes.channels[c] + x)) / splat(65535.0f), out[c] + x);
  }
}

void applyCdl(RgbRow& row, const Cdl& cdl) {
  const size_t count = row.span.count;
  for (size_t c = 0; c < 3; ++c) {
    const Floats gain = splat(cdl.gain[c]), lift = splat(cdl.lift[c]), gamma = splat(cdl.gamma[c]);
    // A gamma of 1 skips the trip through logarithm and power, which would cost time and add
    // rounding error.
    const bool bends = cdl.gamma[c] != 1.0f;
    for (size_t x = 0; x < count; x += kLanes) {
      Floats v = hn::MulAdd(loadFloats(row[c] + x), gain, lift);
      // The power is 2^(gamma * log2 v): for v = 0.25 and gamma 0.5 the logarithm is -2, its
      // product -1 and the result 0.5. It is computed for every lane, but lanes at or below zero
      // keep v, since the logarithm has no meaning there. Nothing is clamped here, so results may
      // leave 0..1.
      if (bends) v = hn::IfThenElse(v > hn::Zero(kFloats), binaryExp(gamma * binaryLog(v)), v);
      storeFloats(v, row[c] + x);
    }
  }
}

void applySaturationMatrix(RgbRow& row, const Matrix3& matrix) {
  const Matrix3 m = matrix;  // A copy, which the stores cannot alias.
  transformPixels(row, [&](Floats& r, Floats& g, Floats& b) HWY_ATTR {
    // All three sums need the old r, g and b, so red and green wait in temporaries until the blue
    // sum is done.
    const Floats red = weightedSum(m[0], r, g, b), green = weightedSum(m[1], r, g, b);
    b = clampTo(weightedSum(m[2], r, g, b), 1.0f);
    r = clampTo(red, 1.0f);
    g = clampTo(green, 1.0f);
  });
}

// Distances in a lattice, in floats.
struct Steps {
  // Relies on the order of declaration: red gets its default first, then green, blue and farCorner
  // build on it. If an entry is four floats and the edge 33, the steps are 4, 132 and 4356, and
  // the far corner lies 4492 floats on.
  explicit Steps(int edge) : green(red * edge), blue(green * edge), farCorner(red + green + blue) {}

  int32_t red = sizeof(Lut3D::Entry) / sizeof(float);
  int32_t green, blue, farCorner;
};

// For each pixel, the first three corners of the tetrahedron that holds it; the fourth is the cell's far corner.
using Corners = RowBuffer<int32_t>;

// Replaces each pixel by its three fractions of a cell, the largest first.
void locateTetrahedra(RgbRow& row, int edge, Corners& corners) {
  const Steps steps(edge);
  const Floats cellCount = splat(static_cast<float>(edge - 1)), lastCell = cellCount - splat(1.0f);
  size_t x = 0;
  // The row must be visited from its start in steps of kLanes, as x runs alongside to place the
  // corners of each vector.
  transformPixels(row, [&](Floats& r, Floats& g, Floats& b) HWY_ATTR {
    Floats base = hn::Zero(kFloats);
    const auto fraction = [&](Floats v, int32_t step) HWY_ATTR {
      const Floats position = clampTo(v, 1.0f) * cellCount;
      // Without the limit, a value of 1 would start a cell beyond the lattice. With edge 33 its
      // position is 32, which becomes cell 31 with fraction 1.
      const Floats cell = hn::Min(hn::Floor(position), lastCell);
      // Each call adds its axis to the shared base, so base is complete only after all three
      // fractions are taken.
      base = hn::MulAdd(cell, splat(static_cast<float>(step)), base);
      return position - cell;
    };
    const Floats fr = fraction(r, steps.red), fg = fraction(g, steps.green), fb = fraction(b, steps.blue);
    r = maxOf(fr, fg, fb);
    g = medianOf(fr, fg, fb);
    b = minOf(fr, fg, fb);

    // Where fractions tie, the corner that depends on the choice has no weight.
    const auto stepAlong = [&](Floats f) HWY_ATTR {
      const Ints greenOrBlue =
          hn::IfThenElse(hn::RebindMask(kInts, fg == f), splatInt(steps.green), splatInt(steps.blue));
      return hn::IfThenElse(hn::RebindMask(kInts, fr == f), splatInt(steps.red), greenOrBlue);
    };
    const Ints first = toInts(base);
    hn::Store(first, kInts, corners[0] + x);
    // The path through the cell goes first along the axis with the largest fraction, and reaches
    // the far corner along the one with the smallest. Fractions 0.2, 0.7, 0.5 for red, green, blue
    // give the corners first, first + green, and first + green + blue.
    hn::Store(first + stepAlong(r), kInts, corners[1] + x);
    hn::Store(first + splatInt(steps.farCorner) - stepAlong(b), kInts, corners[2] + x);
    x += kLanes;
  });
}

// Fills each block of four lanes with the entry at one offset, taking every fourth offset. One such load for each
// corner costs a fraction of three gathers.
template <typename Tag>
HWY_INLINE hn::Vec<Tag> loadEntries(Tag d, const float* lattice, const int32_t* offsets) {
  // Wider vectors split in halves until four lanes are left; the upper half takes the later
  // offsets. The load is an aligned one, so each entry must start on a 16-byte boundary.
  if constexpr (hn::MaxLanes(Tag()) == 4) {
    return hn::Load(d, lattice + offsets[0]);
  } else {
    const hn::Half<Tag> half;
    return hn::Combine(d, loadEntries(half, lattice, offsets + hn::MaxLanes(half)),
                       loadEntries(half, lattice, offsets));
  }
}

// The interpolated entry of pixel kPixel of every four, from pixel x on.
template <int kPixel>
HWY_INLINE Floats interpolate(const float* lattice, const float* farLattice, const Corners& corners, size_t x,
                              const Floats (&weights)[4]) {
  const size_t i = x + kPixel;
  // Broadcast works within each block of four lanes, so each block multiplies its entry by the
  // weight of its own pixel. The shifted farLattice lets the first corner's offsets find the far
  // corner too.
  Floats sum = loadEntries(kFloats, farLattice, corners[0] + i) * hn::Broadcast<kPixel>(weights[3]);
  sum = hn::MulAdd(loadEntries(kFloats, lattice, corners[0] + i), hn::Broadcast<kPixel>(weights[0]), sum);
  sum = hn::MulAdd(loadEntries(kFloats, lattice, corners[1] + i), hn::Broadcast<kPixel>(weights[1]), sum);
  return hn::MulAdd(loadEntries(kFloats, lattice, corners[2] + i), hn::Broadcast<kPixel>(weights[2]), sum);
}

void lookupLut3D(RgbRow& row, const Lut3D& lut) {
  Corners corners;
  // Has to come first: from here on the row holds sorted fractions instead of colours.
  locateTetrahedra(row, lut.edge(), corners);
  const float* const lattice = lut.floats();
  const float* const farLattice = lattice + Steps(lut.edge()).farCorner;
  size_t x = 0;
  transformPixels(row, [&](Floats& r, Floats& g, Floats& b) HWY_ATTR {
    // Because the fractions are sorted, no weight is negative, and the four add up to 1. Fractions
    // 0.7, 0.5, 0.2 give 0.3, 0.2, 0.3, 0.2.
    const Floats weights[4] = {splat(1.0f) - r, r - g, g - b, b};
    const Floats p0 = interpolate<0>(lattice, farLattice, corners, x, weights);
    const Floats p1 = interpolate<1>(lattice, farLattice, corners, x, weights);
    const Floats p2 = interpolate<2>(lattice, farLattice, corners, x, weights);
    const Floats p3 = interpolate<3>(lattice, farLattice, corners, x, weights);
    // Transposes each block from one entry per pixel to one channel per vector. The first step
    // gives r0 r2 g0 g2 and r1 r3 g1 g3, the second r0 r1 r2 r3 and g0 g1 g2 g3. Blue comes from
    // the upper halves, and the fourth float of the entries is dropped.
    const Floats redGreen02 = hn::InterleaveLower(kFloats, p0, p2), redGreen13 = hn::InterleaveLower(kFloats, p1, p3);
    r = hn::InterleaveLower(kFloats, redGreen02, redGreen13);
    g = hn::InterleaveUpper(kFloats, redGreen02, redGreen13);
    b = hn::InterleaveLower(kFloats, hn::InterleaveUpper(kFloats, p0, p2), hn::InterleaveUpper(kFloats, p1, p3));
    x += kLanes;
  });
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(normalizeCodes);
HWY_EXPORT(applyCdl);
HWY_EXPORT(applySaturationMatrix);
HWY_EXPORT(lookupLut3D);

void normalizeCodes(const SampleRow& codes, RgbRow& out) { HWY_DYNAMIC_DISPATCH(normalizeCodes)(codes, out); }
void applyCdl(RgbRow& row, const Cdl& cdl) { HWY_DYNAMIC_DISPATCH(applyCdl)(row, cdl); }

void applySaturationMatrix(RgbRow& row, const Matrix3& matrix) {
  HWY_DYNAMIC_DISPATCH(applySaturationMatrix)(row, matrix);
}

void lookupLut3D(RgbRow& row, const Lut3D& lut) { HWY_DYNAMIC_DISPATCH(lookupLut3D)(row, lut); }

}  // namespace k7z
#endif
