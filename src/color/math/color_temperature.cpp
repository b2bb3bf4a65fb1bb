/*
 * Converts between a white's chromaticity and its temperature and tint, working in CIE 1960 uv
 * against a table of isotemperature lines. Temperatures are handled as mireds, a million divided
 * by kelvins, in which the table is ordered and interpolated. One direction finds the two lines
 * around a mired value and moves off the locus by the tint; the other finds the two lines around a
 * point and measures its distance from the locus. Both use the same sign and scale of tint, so a
 * change to either has to be made in the other.
 */
#include "color/math/color_temperature.h"

namespace k7z {
namespace {

struct Uv {
  float u, v;
};

struct IsotemperatureLine {
  float mired, u, v, slope;
};

// Robertson (1968), and one more line for light far warmer than his table covers.
constexpr std::array<IsotemperatureLine, 32> ISOTEMPERATURE_LINES{{
    {0, 0.18006f, 0.26352f, -0.24341f},   {10, 0.18066f, 0.26589f, -0.25479f},
    {20, 0.18133f, 0.26846f, -0.26876f},  {30, 0.18208f, 0.27119f, -0.28539f},
    {40, 0.18293f, 0.27407f, -0.30470f},  {50, 0.18388f, 0.27709f, -0.32675f},
    {60, 0.18494f, 0.28021f, -0.35156f},  {70, 0.18611f, 0.28342f, -0.37915f},
    {80, 0.18740f, 0.28668f, -0.40955f},  {90, 0.18880f, 0.28997f, -0.44278f},
    {100, 0.19032f, 0.29326f, -0.47888f}, {125, 0.19462f, 0.30141f, -0.58204f},
    {150, 0.19962f, 0.30921f, -0.70471f}, {175, 0.20525f, 0.31647f, -0.84901f},
    {200, 0.21142f, 0.32312f, -1.0182f},  {225, 0.21807f, 0.32909f, -1.2168f},
    {250, 0.22511f, 0.33439f, -1.4512f},  {275, 0.23247f, 0.33904f, -1.7298f},
    {300, 0.24010f, 0.34308f, -2.0637f},  {325, 0.24792f, 0.34655f, -2.4681f},
    {350, 0.25591f, 0.34951f, -2.9641f},  {375, 0.26400f, 0.35200f, -3.5814f},
    {400, 0.27218f, 0.35407f, -4.3633f},  {425, 0.28039f, 0.35577f, -5.3762f},
    {450, 0.28863f, 0.35714f, -6.7262f},  {475, 0.29685f, 0.35823f, -8.5955f},
    {500, 0.30505f, 0.35907f, -11.324f},  {525, 0.31320f, 0.35968f, -15.628f},
    {550, 0.32129f, 0.36011f, -23.325f},  {575, 0.32931f, 0.36038f, -40.770f},
    {600, 0.33724f, 0.36051f, -116.45f},  {1000, 0.448006f, 0.354625f, 10.185435f},
}};

IsotemperatureLine between(const IsotemperatureLine& a, const IsotemperatureLine& b, float f) {
  return {a.mired + f * (b.mired - a.mired), a.u + f * (b.u - a.u), a.v + f * (b.v - a.v),
          a.slope + f * (b.slope - a.slope)};
}

// Positive on the warm side. The lines tip past the vertical before the last one, which turns its sign.
float distanceTo(const IsotemperatureLine& line, Uv point) {
  const float distance =
      ((point.v - line.v) - (point.u - line.u) * line.slope) / std::sqrt(1 + line.slope * line.slope);
  return line.slope > 0 ? -distance : distance;
}

// The foot of the perpendicular from the point to the line, whose direction is (1, slope). Points
// beyond either end of the table are moved here first, so that their tint is measured along the
// end line.
Uv projectOnto(const IsotemperatureLine& line, Uv point) {
  const float along = ((point.u - line.u) + line.slope * (point.v - line.v)) / (1 + line.slope * line.slope);
  return {line.u + along, line.v + line.slope * along};
}

struct MiredTint {
  float mired, tint;
};

// `point` lies on the isotemperature line that is the fraction f of the way from line `upper` - 1 to line `upper`.
MiredTint measureFromLocus(Uv point, size_t upper, float f) {
  const IsotemperatureLine& cool = ISOTEMPERATURE_LINES[upper - 1];
  const IsotemperatureLine& warm = ISOTEMPERATURE_LINES[upper];
  const IsotemperatureLine locus = between(cool, warm, f);
  const float tint = 1000 * std::hypot(point.u - locus.u, point.v - locus.v);
  // The sign of a cross product tells the side of the chord between the two lines' locus points. A
  // point above it in v is on the green side and gets a negative tint.
  const bool green = (point.v - warm.v) * (cool.u - warm.u) - (point.u - warm.u) * (cool.v - warm.v) < 0;
  return {locus.mired, green ? -tint : tint};
}

std::optional<MiredTint> searchLines(Uv point) {
  float previous = distanceTo(ISOTEMPERATURE_LINES.front(), point);
  if (previous < 0) return measureFromLocus(projectOnto(ISOTEMPERATURE_LINES.front(), point), 1, 0);
  if (distanceTo(ISOTEMPERATURE_LINES.back(), point) > 0)
    return measureFromLocus(projectOnto(ISOTEMPERATURE_LINES.back(), point), ISOTEMPERATURE_LINES.size() - 1, 1);
  for (size_t i = 1; i < ISOTEMPERATURE_LINES.size(); ++i) {
    const float distance = distanceTo(ISOTEMPERATURE_LINES[i], point);
    // The signed distances to the two lines give the fraction: 0.003 from the line at 10 mired and
    // -0.001 from the one at 20 give 0.75, so 17.5 mired.
    if (distance < 0) return measureFromLocus(point, i, previous / (previous - distance));
    previous = distance;
  }
  // NaN distances fail every comparison above and end here.
  return std::nullopt;
}

std::optional<MiredTint> locate(const Vec3& xyz) {
  // The chromaticity divides by this sum, so black has no white to locate.
  if (std::abs(xyz.sum()) <= 1e-5f) return std::nullopt;
  const auto [x, y] = chromaticityFromXyz(xyz);
  const float denominator = 12 * y - 2 * x + 3;
  const std::optional<MiredTint> found = searchLines({4 * x / denominator, 6 * y / denominator});
  if (!found || std::isnan(found->mired) || std::isnan(found->tint)) return std::nullopt;
  return found;
}

}  // namespace

Chromaticity chromaticityFromKelvinTint(KelvinTint white) {
  const float mired = 1e6f / std::clamp(white.kelvin, kMinKelvin, kMaxKelvin);
  // Ends at the first line above the mired value, or at the last line. 5000 K is 200 mired, which
  // passes the line at 200 and stops at 225, with a fraction of 0 between them.
  size_t upper = 1;
  while (upper + 1 < ISOTEMPERATURE_LINES.size() && ISOTEMPERATURE_LINES[upper].mired <= mired) ++upper;
  const IsotemperatureLine& cool = ISOTEMPERATURE_LINES[upper - 1];
  const IsotemperatureLine& warm = ISOTEMPERATURE_LINES[upper];
  const IsotemperatureLine line = between(cool, warm, (mired - cool.mired) / (warm.mired - cool.mired));

  // Tint counts thousandths of a uv unit along the line; the root turns that length into its u
  // part, and the slope then gives the v part. A tint of 10 at slope -1.0182 moves u by about
  // 0.0070 and v by about -0.0071.
  const float along = white.tint / 1000 / std::sqrt(1 + line.slope * line.slope);
  const float u = std::clamp(line.u + along, 0.135f, 0.45f);
  // The slanted limit takes over from 0.4 where u passes 0.25. Within these bounds the denominator
  // below stays above 1.
  const float v = std::min(std::clamp(line.v + along * line.slope, 0.25f, 0.4f), 0.42f - 0.08f * u);
  const float denominator = 2 * u - 8 * v + 4;
  return {3 * u / denominator, 2 * v / denominator};
}

KelvinTint kelvinTintFromXyz(const Vec3& xyz) {
  const std::optional<MiredTint> found = locate(xyz);
  if (!found) return kUnknownWhite;
  // The limits on mireds keep the answer between about 1667 K and 1,000,000 K, and rule out a
  // division by 0 for points on the first line.
  return {1e6f / std::clamp(found->mired, 1.0f, 600.0f), std::clamp(found->tint, -kMaxTint, kMaxTint)};
}

// Unlike kelvinTintFromXyz, gives the located value unclamped, so it can be anywhere from 0 to
// 1000.
float miredFromXyz(const Vec3& xyz) {
  const std::optional<MiredTint> found = locate(xyz);
  return found ? found->mired : kelvinToMired(kUnknownWhite.kelvin);
}

}  // namespace k7z
