#include "rawproc/corrections/seam_correction.h"

#include <algorithm>
#include <cmath>

#include "runtime/job_engine.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/corrections/seam_correction.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// The rows hold `series` columns each. Averages row y with those near it, leaving out samples across an edge.
void averageAlikeRows(const uint16_t* rows, size_t series, RowRange near, size_t y, float* means) {
  for (size_t x = 0; x < series; x += kLanes) {
    const Ints own = loadSamples(rows + y * series + x);
    Ints sum = hn::Zero(kInts), count = hn::Zero(kInts);
    for (size_t i = near.first; i < near.end; ++i) {
      const Ints samples = loadSamples(rows + i * series + x);
      const auto alike = hn::Abs(samples - own) < splatInt(1000);
      sum += hn::IfThenElseZero(alike, samples);
      count += hn::IfThenElseZero(alike, splatInt(1));
    }
    storeFloats(toFloats(sum) / toFloats(count), means + x);
  }
}

// Scales each sample by 1 + excess x its weight. The further it lies from `level`, the more it is taken for detail
// and left alone. The weights fill whole vectors.
void fadeInGain(uint16_t* samples, std::span<const float> weights, float level, float excess) {
  for (size_t x = 0; x < weights.size(); x += kLanes) {
    const Floats v = toFloats(loadSamples(samples + x));
    const Floats plain = splat(1.0f) - hn::Min(hn::Abs(v - splat(level)) * splat(32.0f / 65535), splat(1.0f));
    const Floats change = plain * loadFloats(&weights[x]) * splat(excess);
    storeSamples(toInts(clampTo(hn::MulAdd(v, change, v), 65535.0f)), samples + x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {
namespace {

HWY_EXPORT(averageAlikeRows);
HWY_EXPORT(fadeInGain);

constexpr size_t kFadeWidth = 64;

// What makes two levels meet at their mean.
struct Gains {
  Gains(float leftLevel, float rightLevel) {
    if (leftLevel <= 0 || rightLevel <= 0) return;
    const float mean = (leftLevel + rightLevel) / 2;
    left = mean / leftLevel;
    right = mean / rightLevel;
  }

  float step() const { return left - right; }

  float left = 1, right = 1;
};

// One plane's levels in the two columns on each side of the seam.
struct SeamLevels {
  Gains near() const { return {columns[1], columns[2]}; }
  Gains wide() const { return {(columns[0] + columns[1]) / 2, (columns[2] + columns[3]) / 2}; }

  std::array<float, 4> columns;
};

struct RowStatistics {
  std::array<SeamLevels, 4> levels;  // R, G1, B, G2
  float spike;                       // How far the step departs from that of the rows around.
  float confidence;                  // That the step is the sensor's, not the scene's: 0..1.
};

// The sensor's step has one sign in all colours; a step in the scene need not.
float confidenceOf(const std::array<SeamLevels, 4>& levels) {
  const float green = (levels[1].wide().step() + levels[3].wide().step()) / 2;
  const auto [least, most] = std::minmax({levels[0].wide().step(), green, levels[2].wide().step()});
  const float agreement = most > least ? std::max(-least, most) / (most - least) : 1;
  const float base = std::clamp(4 * agreement - 3, 0.0f, 1.0f);
  return base * base * base * base;
}

// The step that is corrected in full, as a share of the level. From twice this, a step is left alone.
float toleranceOf(float level, float spike) {
  constexpr float kCalmSpike = 0.008333334f;
  const float base = std::lerp(0.04f, 0.08f, std::clamp((level - 1000) / 1000, 0.0f, 1.0f));
  return std::lerp(base, 0.125f * base, std::clamp((spike - kCalmSpike) / kCalmSpike, 0.0f, 1.0f));
}

class MaskLineCorrector {
 public:
  explicit MaskLineCorrector(const BayerPlanes& planes)
      : planes_(planes.all()), seam_(planes.width() / 2), rows_(planes.height()) {
    const auto bell = [](size_t i) { return std::exp(-static_cast<float>(i * i) / 882); };
    for (size_t i = 0; i < kFadeWidth; ++i)
      rightFalloff_[i] = leftFalloff_[kFadeWidth - 1 - i] = 1 - (1 - bell(i)) / (1 - bell(kFadeWidth - 1));
  }

  void run() {
    collectSeamColumns();
    forEachRow(rows_.size(), [&](size_t y) {
      rows_[y].spike = spikeOf(y);
      rows_[y].confidence = confidenceOf(rows_[y].levels);
    });
    forEachRow(rows_.size() - 2, [&](size_t i) {
      for (size_t plane = 0; plane < 4; ++plane) applySeamGains(plane, i + 1);
    });
  }

 private:
  RowRange around(size_t y, size_t reach) const {
    return {y - std::min(y, reach), std::min(y + reach + 1, rows_.size())};
  }

  void collectSeamColumns() {
    constexpr size_t kSeries = 16;
    const PooledArray<uint16_t> samples(rows_.size() * kSeries);
    forEachRow(rows_.size(), [&](size_t y) {
      for (size_t i = 0; i < 4; ++i) std::copy_n(planes_[i].row(y) + seam_ - 2, 4, &samples[y * kSeries + 4 * i]);
    });
    forEachRow(rows_.size(), [&](size_t y) {
      std::array<float, kSeries> means;
      HWY_DYNAMIC_DISPATCH(averageAlikeRows)(samples.data(), kSeries, around(y, 16), y, means.data());
      for (size_t i = 0; i < 4; ++i) std::copy_n(&means[4 * i], 4, rows_[y].levels[i].columns.begin());
    });
  }

  float spikeOf(size_t y) const {
    const RowRange near = around(y, 8);
    float spike = 0;
    for (size_t plane = 0; plane < 4; ++plane) {
      const auto stepOf = [&](size_t row) { return std::abs(rows_[row].levels[plane].near().step()); };
      float sum = 0;
      for (size_t row = near.first; row < near.end; ++row) sum += stepOf(row);
      // The divisor is one short of the count, so a steady step is a small spike. The tolerances allow for that.
      spike = std::max(spike, std::abs(stepOf(y) - sum / static_cast<float>(near.end - near.first - 1)));
    }
    return spike;
  }

  float spikeMaximum(size_t y) const {
    if (y < 2 || y + 2 >= rows_.size()) return rows_[y].spike;
    return std::ranges::max(rows_.span().subspan(y - 2, 5), {}, &RowStatistics::spike).spike;
  }

  void applySeamGains(size_t plane, size_t y) const {
    const RowStatistics &above = rows_[y - 1], &own = rows_[y], &below = rows_[y + 1];
    SeamLevels levels;
    for (size_t c = 0; c < 4; ++c) {
      levels.columns[c] =
          (above.levels[plane].columns[c] + own.levels[plane].columns[c] + below.levels[plane].columns[c]) / 3;
    }
    const float leftLevel = levels.columns[1], rightLevel = levels.columns[2];
    const Gains near = levels.near(), wide = levels.wide();
    const float tolerance = toleranceOf((leftLevel + rightLevel) / 2, spikeMaximum(y));
    const float strength = std::min(2 - std::abs(near.step()) / tolerance, 1.0f);
    if (strength <= 0) return;

    const float confidence = (above.confidence + own.confidence + below.confidence) / 3;
    uint16_t* const seam = planes_[plane].row(y) + seam_;
    const auto fade = HWY_DYNAMIC_DISPATCH(fadeInGain);
    fade(seam - kFadeWidth, leftFalloff_, leftLevel, strength * (std::lerp(wide.left, near.left, confidence) - 1));
    fade(seam, rightFalloff_, rightLevel, strength * (std::lerp(wide.right, near.right, confidence) - 1));
  }

  std::array<SamplePlane, 4> planes_;
  size_t seam_;  // The first column of the right half.
  PooledArray<RowStatistics> rows_;
  std::array<float, kFadeWidth> leftFalloff_, rightFalloff_;  // From 1 at the seam to 0.
};

}  // namespace

void correctMaskLine(const BayerPlanes& planes) {
  if (planes.width() >= 2 * kFadeWidth && planes.height() >= 3) MaskLineCorrector(planes).run();
}

}  // namespace k7z
#endif
