/*
 * Undoes quantisation and wavelet filtering row by row, on demand. For each row wanted, synthesise
 * asks the top Level, which pulls rows from the Level below and from its own bands, filters them
 * across, and runs the vertical lifting steps on a small ring of rows as soon as their neighbours
 * are in. The rows of all levels live in one RowStore, sized beforehand by storeSize, and its
 * slack lets the loops work in whole vectors. The code before the HWY_ONCE section is compiled for
 * each target, and synthesiseRows picks one at run time.
 */
#include "codecs/jpeg2000/synthesis.h"

#include <array>
#include <bit>
#include <cmath>
#include <memory>

#include "codecs/stream_error.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this very file again for each further target, so the path must keep
// naming it.
#define HWY_TARGET_INCLUDE "codecs/jpeg2000/synthesis.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace k7z::j2k::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Samples are float for an irreversible kernel and int32_t for a reversible one.
template <class T>
constexpr bool kReversible = std::is_integral_v<T>;

using Ints = hn::ScalableTag<int32_t>;
using Floats = hn::ScalableTag<float>;

// Rows that may be read and written in whole vectors, a little beyond both ends.
template <class T>
class RowStore {
 public:
  // A multiple of kSlack, so rows keep the alignment of the first: a width of 100 gives 112 + 48 =
  // 160.
  static size_t pitch(size_t width) { return roundUp(width, kSlack) + 3 * kSlack; }

  explicit RowStore(size_t size) : samples_(size + kSlack) { std::ranges::fill(samples_, T{}); }

  // Hands out rows one after another without a check, so the size given to the constructor must
  // cover every take.
  T* take(size_t width, size_t count = 1) {
    return samples_.data() + kSlack + std::exchange(used_, used_ + count * pitch(width));
  }

 private:
  static constexpr size_t kSlack = 16;  // The widest vector.

  PooledArray<T> samples_;
  size_t used_ = 0;
};

template <size_t kBytes>
HWY_INLINE hn::Vec<Ints> loadCoefficients(const uint8_t* lines, size_t pitch) {
  // A coefficient's bytes lie in separate planes, `pitch` apart, the lowest first. Only the top
  // one is sign-extended: 0xFF above 0xFE gives -1 * 256 + 254 = -2.
  const auto* top = reinterpret_cast<const int8_t*>(lines + (kBytes - 1) * pitch);
  auto value = hn::PromoteTo(Ints(), hn::LoadU(hn::Rebind<int8_t, Ints>(), top));
  for (size_t byte = kBytes - 1; byte-- > 0;) {
    const auto lower = hn::LoadU(hn::Rebind<uint8_t, Ints>(), lines + byte * pitch);
    value = hn::Or(hn::ShiftLeft<8>(value), hn::PromoteTo(Ints(), lower));
  }
  return value;
}

template <size_t kBytes, class T>
HWY_INLINE void dequantiseLine(const CodeBlock& block, size_t y, float step, T* HWY_RESTRICT out) {
  const uint8_t* lines = block.line(y, 0);
  const size_t pitch = block.linePitch();
  const int undecoded = block.undecodedPlanes();
  // Coefficients count in halves of the last decoded plane, hence the 0.5. With a step of 0.5 and
  // 2 planes undecoded, the factor is 0.5 * 0.5 * 4 = 1.
  const auto halfStep = hn::Set(Floats(), 0.5f * step * static_cast<float>(int64_t{1} << undecoded));
  // Neighbouring blocks lie apart in memory, which is more streams than the processor follows by itself.
  if (y + 4 < block.height) __builtin_prefetch(block.line(y + 4, 0));
  // Runs over the whole pitch, beyond the block's width. Blocks are written left to right, so the
  // next one overwrites the excess.
  for (size_t x = 0; x < pitch; x += hn::Lanes(Ints())) {
    const auto halves = loadCoefficients<kBytes>(lines + x, pitch);
    if constexpr (kReversible<T>) {
      // Works on the magnitude to round towards zero: -7 with nothing undecoded becomes -3, where
      // a plain shift would give -4. Shifting left first keeps the half: 7 with 2 planes undecoded
      // gives 28 / 2 = 14. The step plays no part here.
      const auto whole = hn::ShiftRight<1>(hn::ShiftLeftSame(hn::Abs(halves), undecoded));
      hn::StoreU(hn::IfThenElse(hn::Lt(halves, hn::Zero(Ints())), hn::Neg(whole), whole), Ints(), out + x);
    } else {
      hn::StoreU(hn::Mul(hn::ConvertTo(Floats(), halves), halfStep), Floats(), out + x);
    }
  }
}

// Writes up to 15 samples beyond the band's width.
template <class T>
void readBandRow(const Band& band, int64_t y, float gain, T* HWY_RESTRICT out) {
  if (band.blocks.empty()) return;
  const int64_t blockRow = y >> band.blockHeightLog;
  const auto line = static_cast<size_t>(y - std::max(band.area.y0, blockRow << band.blockHeightLog));
  const float step = band.step * gain;
  for (const CodeBlock& block : band.blockRow(blockRow)) {
    require(!kReversible<T> || block.planes <= kMaxDecodedPlanes, "reversible samples need more than 32 bits");
    // A block that no packet included has no passes and counts as zeros.
    switch (block.passes > 0 ? block.coefficientBytes() : 0) {
      case 0: std::fill_n(out, block.width, T{}); break;
      case 1: dequantiseLine<1>(block, line, step, out); break;
      case 2: dequantiseLine<2>(block, line, step, out); break;
      case 3: dequantiseLine<3>(block, line, step, out); break;
      default: dequantiseLine<4>(block, line, step, out); break;
    }
    out += block.width;
  }
}

// Changes each sample by its neighbours in a and b.
template <class T>
void lift(const LiftingStep step, T* HWY_RESTRICT samples, const T* a, const T* b, size_t count) {
  const hn::ScalableTag<T> d;
  const auto weight = hn::Set(d, static_cast<T>(step.weight));
  for (size_t x = 0; x < count; x += hn::Lanes(d)) {
    // The neighbours are loaded unaligned, since liftHalves passes pointers shifted by one. With
    // weight 1, offset 2 and shift 2, integer neighbours 5 and 6 take (11 + 2) >> 2 = 3 from the
    // sample.
    auto change = hn::Mul(weight, hn::Add(hn::LoadU(d, a + x), hn::LoadU(d, b + x)));
    if constexpr (kReversible<T>) change = hn::ShiftRightSame(hn::Add(change, hn::Set(d, step.offset)), step.shift);
    hn::Store(hn::Sub(hn::Load(d, samples + x), change), d, samples + x);
  }
}

template <class T>
void interleave(const T* HWY_RESTRICT first, const T* HWY_RESTRICT second, size_t pairs, T* HWY_RESTRICT out) {
  const hn::ScalableTag<T> d;
  for (size_t x = 0; x < pairs; x += hn::Lanes(d))
    hn::StoreInterleaved2(hn::Load(d, first + x), hn::Load(d, second + x), d, out + 2 * x);
}

// Makes the rows of one resolution, top to bottom, from its bands and the rows of the resolution below.
template <class T>
class Level {
 public:
  // Must add up to exactly what the constructors of this level and all below it take: a ring and
  // two half rows each.
  static size_t storeSize(const TileComponent& component, int resolution) {
    const auto width = static_cast<size_t>(component.resolutions[size_t(resolution)].area.width());
    const size_t own = ringSize(component) * RowStore<T>::pitch(width) + 2 * RowStore<T>::pitch(width / 2 + 1);
    return own + (resolution > 0 ? storeSize(component, resolution - 1) : 0);
  }

  // `gain` multiplies every sample: that way the kernel's scale goes into the bands' steps and costs nothing.
  Level(const TileComponent& component, int resolution, int64_t firstRow, float gain, RowStore<T>& store)
      : kernel_(component.coding->kernel),
        bands_(component.resolutions[size_t(resolution)].bands),
        area_(component.resolutions[size_t(resolution)].area),
        width_(static_cast<size_t>(area_.width())),
        gain_(gain),
        top_(std::max(area_.y0, firstRow - std::ssize(kernel_.steps))),  // Each step spoils a row next to a false edge.
        next_(top_),
        ringMask_(ringSize(component) - 1),
        ring_(store.take(width_, ringMask_ + 1)),
        halves_{store.take(width_ / 2 + 1), store.take(width_ / 2 + 1)} {
    // Only even rows draw on the level below, so it starts at half of the first even row from top_
    // on: for top_ = 7 that is row 8, hence 4.
    if (resolution > 0)
      lower_ = std::make_unique<Level>(component, resolution - 1, ceilShift(top_, 1), gainOf(kLL), store);
  }

  // Rows are asked for in order, and each lasts until the next.
  const T* row(int64_t y) {
    // The last step reaches row y when row y + steps is taken in. Near the bottom this runs past
    // area_.y1, where advance() takes in nothing but still finishes the remaining steps.
    if (lower_) {
      while (next_ <= y + std::ssize(kernel_.steps)) advance();
    } else {
      readBandRow(bands_[0], y, gain_, ringRow(y));
    }
    return ringRow(y);
  }

 private:
  // One advance() touches rows next_ - steps - 1 to next_, which are steps + 2. The power of two
  // lets ringRow() mask instead of divide: 4 steps need 6 rows and get 8.
  static size_t ringSize(const TileComponent& component) {
    return std::bit_ceil(component.coding->kernel.steps.size() + 2);
  }

  T* ringRow(int64_t y) const { return ring_ + (static_cast<size_t>(y) & ringMask_) * RowStore<T>::pitch(width_); }

  // Bit 0 of the orientation means high-pass along the row, bit 1 down the column. If both sides
  // are longer than one sample, LL gains the scale squared, HH its inverse, and in HL and LH the
  // two cancel. Through lower_ the gains multiply from level to level.
  float gainOf(int orientation) const {
    const auto along = [&](int64_t length, bool high) {
      return length == 1 ? 1 : high ? 1 / kernel_.scale : kernel_.scale;
    };
    return gain_ * along(area_.width(), orientation & 1) * along(area_.height(), orientation >> 1);
  }

  // Takes in one more row and runs each vertical step as far down as that allows.
  void advance() {
    if (next_ < area_.y1) synthesiseAcross(next_);
    // The steps must run in this order: each works one row above the one before, on neighbours
    // which that one has just finished. An area of a single row is not filtered.
    for (size_t step = 0; step < kernel_.steps.size() && area_.height() > 1; ++step) {
      const int64_t y = next_ - 1 - static_cast<int64_t>(step);
      if (y < top_ || y >= area_.y1 || (y & 1) != kernel_.parityOfStep(step)) continue;
      // At an edge the missing neighbour is mirrored from the other side. If top_ is not the true
      // edge this gives wrong rows, but they lie above the first one asked for.
      const T* above = ringRow(y > top_ ? y - 1 : y + 1);
      const T* below = ringRow(y + 1 < area_.y1 ? y + 1 : y - 1);
      lift(kernel_.steps[step], ringRow(y), above, below, width_);
    }
    ++next_;
  }

  void synthesiseAcross(int64_t y) {
    const int highRow = y & 1;
    // Even absolute columns are low-pass. If the area starts at an odd one, the row begins with a
    // high-pass sample and the halves change roles.
    T* const low = halves_[area_.x0 & 1];
    T* const high = halves_[~area_.x0 & 1];
    if (highRow) {
      readBandRow(bands_[kLH - 1], y >> 1, gainOf(kLH), low);
    } else {
      // Copied because liftHalves works in place, while the level below may still need its row as
      // a neighbour.
      std::copy_n(lower_->row(y >> 1), lower_->width_, low);
    }
    readBandRow(bands_[2 * size_t(highRow)], y >> 1, gainOf(kHL + 2 * highRow), high);

    // A line of one sample is not filtered, but halved if it is high-pass.
    if (width_ > 1) liftHalves();
    T* const out = ringRow(y);
    interleave(halves_[0], halves_[1], (width_ + 1) / 2, out);
    // The one sample is in halves_[0] whichever band it came from, so out[0] is right for an odd
    // column too.
    if (width_ == 1 && (area_.x0 & 1)) out[0] /= 2;
    if (area_.height() == 1 && highRow) std::for_each_n(out, width_, [](T& sample) { sample /= 2; });
  }

  void liftHalves() {
    const auto [first, second] = halves_;
    const size_t firstCount = (width_ + 1) / 2;
    const size_t secondCount = width_ / 2;
    // The border cells are set anew before each step, because the samples they mirror have changed
    // and whole vectors may have written over them. For a width of 5, `first` holds samples 0, 2,
    // 4 and `second` 1, 3: sample 0 gets 1 as both neighbours, sample 4 gets 3.
    for (size_t step = 0; step < kernel_.steps.size(); ++step) {
      if (kernel_.parityOfStep(step) == (area_.x0 & 1)) {
        second[-1] = second[0];
        second[secondCount] = second[secondCount - 1];
        lift(kernel_.steps[step], first, second - 1, second, firstCount);
      } else {
        first[firstCount] = first[firstCount - 1];
        lift(kernel_.steps[step], second, first, first + 1, secondCount);
      }
    }
  }

  // The order of declaration matters: top_ needs the kernel and the area, and ring_ needs the
  // width and the mask.
  const LiftingKernel& kernel_;
  const std::span<const Band> bands_;
  const Rect area_;
  const size_t width_;
  const float gain_;
  const int64_t top_;  // The first row taken in.
  int64_t next_;       // The next one.
  const size_t ringMask_;
  T* const ring_;
  const std::array<T*, 2> halves_;  // A row's samples 0, 2, 4... and 1, 3, 5...
  std::unique_ptr<Level> lower_;
};

// Writes whole vectors. Integers are first multiplied by `unit`.
template <class T>
void convertRow(const T* HWY_RESTRICT in, size_t width, float unit, RowForm form, void* HWY_RESTRICT out) {
  const hn::ScalableTag<T> d;
  for (size_t x = 0; x < width; x += hn::Lanes(d)) {
    // Mirrored vectors are loaded from the end, and the last may begin before the row, in the
    // slack. With a width of 10 and 8 lanes, the second load covers -6 to 1, and its reversal
    // starts with samples 1 and 0.
    const auto loaded =
        form.mirrored ? hn::Reverse(d, hn::LoadU(d, in + (width - x) - hn::Lanes(d))) : hn::Load(d, in + x);
    hn::Vec<Floats> samples;
    if constexpr (kReversible<T>) {
      samples = hn::Mul(hn::ConvertTo(Floats(), loaded), hn::Set(Floats(), unit));
    } else {
      samples = loaded;
    }
    if (form.floatSamples) {
      hn::Store(samples, Floats(), static_cast<float*>(out) + x);
    } else {
      const hn::Rebind<int16_t, Floats> shorts;
      const auto rounded = hn::NearestInt(hn::Mul(samples, hn::Set(Floats(), 8192.0f)));
      // The narrowing saturates, so overshoot is clamped to the range of int16_t instead of
      // wrapping.
      hn::Store(hn::DemoteTo(shorts, rounded), shorts, static_cast<int16_t*>(out) + x);
    }
  }
}

template <class T>
void synthesise(const TileComponent& component, int resolution, int64_t firstRow, int64_t endRow, RowForm form,
                RowReceiver receive) {
  const auto width = static_cast<size_t>(component.resolutions[size_t(resolution)].area.width());
  // Brings integers to the range of float samples: at 10 bits, 512 becomes 0.5.
  const float unit = std::ldexp(1.0f, -component.coding->precision);
  // Float rows that are wanted as they are go to the receiver straight from the ring, so it must
  // not keep the pointer.
  const bool converts = kReversible<T> || !form.floatSamples || form.mirrored;
  const PooledArray<float> converted(converts ? RowStore<float>::pitch(width) : 0);
  RowStore<T> store(Level<T>::storeSize(component, resolution));
  Level<T> level(component, resolution, firstRow, 1, store);
  for (int64_t y = firstRow; y < endRow; ++y) {
    const T* row = level.row(y);
    if (converts) convertRow(row, width, unit, form, converted.data());
    receive(y, converts ? static_cast<const void*>(converted.data()) : row);
  }
}

void synthesiseRowsOnTarget(const TileComponent& component, int resolution, int64_t firstRow, int64_t endRow,
                            RowForm form, RowReceiver receive) {
  // The kernel alone decides the sample type, and all levels of the component then share it.
  const auto run = component.coding->kernel.reversible ? synthesise<int32_t> : synthesise<float>;
  run(component, resolution, firstRow, endRow, form, receive);
}

}  // namespace
}  // namespace k7z::j2k::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z::j2k {

// Makes the table of the per-target versions, from which the dispatch below takes the best that
// the processor supports.
HWY_EXPORT(synthesiseRowsOnTarget);

void synthesiseRows(const TileComponent& component, int resolution, int64_t firstRow, int64_t endRow, RowForm form,
                    RowReceiver receive) {
  HWY_DYNAMIC_DISPATCH(synthesiseRowsOnTarget)(component, resolution, firstRow, endRow, form, receive);
}

}  // namespace k7z::j2k
#endif
