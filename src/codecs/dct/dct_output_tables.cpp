/*
 * Fills two tables of 65536 floats, each on its first request, so that a sample becomes a sink
 * value by one lookup.
 */
#include "codecs/dct/dct_output_tables.h"

#include <algorithm>
#include <cstdint>

namespace k7z::dct {
namespace {

struct Knot {
  int sample;
  int code;  // In 1 / 65536.
};

// The curve is known at these samples, and taken as straight between them.
constexpr Knot kCurve[] = {{-2048, -32768}, {-2047, -32513}, {-1000, -15958}, {-100, -1537}, {-2, -31},   {-1, -16},
                           {0, -1},         {1, 16},         {2, 33},         {10, 169},     {100, 1657}, {500, 8008},
                           {1000, 16014},   {2000, 32019},   {2046, 32736},   {2047, 32752}};

// Adding half the run before the division rounds to the nearest code. Sample 50 lies between the
// knots at 10 and 100: 169 + (1488 * 40 + 45) / 90 = 169 + 661 = 830.
float curveAt(int sample) {
  sample = std::clamp(sample, kCurve[0].sample, std::end(kCurve)[-1].sample);
  const Knot* high = std::find_if(kCurve + 1, std::end(kCurve), [&](Knot knot) { return knot.sample >= sample; });
  const Knot* low = high - 1;
  const int run = high->sample - low->sample;
  const int code = low->code + ((high->code - low->code) * (sample - low->sample) + run / 2) / run;
  return static_cast<float>(code) / 65536;
}

float lineAt(int sample) { return static_cast<float>(sample) / 4096; }

// Filled in place: a table is half a worker's stack.
struct FilledTable : OutputTable {
  explicit FilledTable(float (*valueAt)(int)) {
    // The cast to 16 signed bits makes index 65535 sample -1 and index 32768 sample -32768, which
    // the curve clamps to -2048.
    for (size_t i = 0; i < size(); ++i) (*this)[i] = valueAt(static_cast<int16_t>(i));
  }
};

}  // namespace

const OutputTable& dctLinearOutputTable() {
  static const FilledTable table(lineAt);
  return table;
}

const OutputTable& dctCurveOutputTable() {
  static const FilledTable table(curveAt);
  return table;
}

}  // namespace k7z::dct
