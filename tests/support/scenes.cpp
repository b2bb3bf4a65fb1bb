/*
 * Scenes are functions from a picture position to linear light. The sample scene asks its chart,
 * ramp and star first and falls back on the landscape, which paints ridges over a sky. photograph
 * turns a scene into a mosaic of 16-bit sensor codes, clipOfScene wraps that in a clip, and
 * clipOfExposures films two scenes and joins them. The black level is held in 12-bit codes, so it
 * is scaled by 16 for samples but written as it is into the clip.
 */
#include "support/scenes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace k7z::test {
namespace {

// Sensor codes for each unit of light, at 5600 K and ISO 800. Measured once; the clips from an independent writer in
// tests/data/clips/ keep the library honest about absolute colour.
constexpr double kSensorResponse[3][3] = {{5542, 1569, 154}, {1444, 5809, 742}, {658, 1728, 3183}};
constexpr uint16_t kBlackLevel = 64;  // In 12-bit codes.

constexpr double kAspect = 16.0 / 9;

constexpr Light grey(double level) { return {level, level, level}; }

constexpr Light kPatches[kChartRows][kChartColumns] = {
    {grey(0.04), grey(0.18), grey(0.45), grey(0.9)},
    {{0.5, 0.12, 0.1}, {0.12, 0.4, 0.12}, {0.1, 0.14, 0.5}, {0.7, 0.6, 0.15}}};

constexpr Light kSampleChart[3][6] = {{{0.17, 0.08, 0.05},
                                       {0.55, 0.3, 0.22},
                                       {0.11, 0.19, 0.33},
                                       {0.1, 0.15, 0.05},
                                       {0.23, 0.21, 0.43},
                                       {0.13, 0.51, 0.4}},
                                      {{0.03, 0.05, 0.29},
                                       {0.06, 0.3, 0.06},
                                       {0.43, 0.03, 0.04},
                                       {0.85, 0.57, 0.02},
                                       {0.5, 0.09, 0.3},
                                       {0.02, 0.24, 0.37}},
                                      {grey(0.9), grey(0.59), grey(0.36), grey(0.18), grey(0.09), grey(0.03)}};

// Amounts outside 0 to 1 are cut off, and callers rely on it: sky and landscape both pass more
// than 1 near the bottom of the picture.
Light mix(const Light& from, const Light& to, double amount) {
  amount = std::clamp(amount, 0.0, 1.0);
  return {std::lerp(from[0], to[0], amount), std::lerp(from[1], to[1], amount), std::lerp(from[2], to[2], amount)};
}

Light sky(double x, double y) {
  // Distances are in picture heights, which keeps the sun round at 16:9.
  const double fromSun = std::hypot((x - 0.78) * kAspect, y - 0.2);
  const Light air = mix({0.06, 0.17, 0.55}, {0.85, 0.62, 0.42}, std::pow(y / 0.48, 2));
  // The floor under the distance avoids a division by zero and gives a disc of full sun. At twice
  // its radius, 0.09, the amount is down to 1/8.
  return mix(air, {3, 2.6, 1.9}, std::pow(0.045 / std::max(fromSun, 0.045), 3));
}

// Ridges, each nearer and greener than the one behind it.
Light landscape(double x, double y) {
  Light light = sky(x, y);
  // Back to front, so that a nearer ridge covers those behind it. y grows downwards, so y > crest
  // is the ground below the crest.
  for (int ridge = 0; ridge < 4; ++ridge) {
    double crest = 0.36 + 0.06 * ridge;
    for (int octave = 0; octave < 5; ++octave)
      crest +=
          0.035 * std::pow(0.42, octave) * std::sin((5 + ridge) * std::pow(2.3, octave) * x + 2.1 * ridge + octave);
    if (y > crest) light = mix({0.24, 0.26, 0.38}, {0.025, 0.075, 0.03}, 0.1 + 0.27 * ridge + 0.5 * (y - crest));
  }
  return light;
}

Light colorChart(double x, double y) {
  // Six cells fill 6 of 6.12 units, and each patch stops 0.06 short of its cell's edges. At x =
  // 0.5 the column is 3.0, on the dark frame between the third and fourth patches.
  const double column = x * 6.12 - 0.06;
  const double row = y * 3.12 - 0.06;
  const auto inPatch = [](double cell, int cells) {
    return cell > 0 && cell < cells && std::abs(cell - std::floor(cell) - 0.5) < 0.44;
  };
  return inPatch(column, 6) && inPatch(row, 3) ? kSampleChart[static_cast<int>(row)][static_cast<int>(column)]
                                               : grey(0.012);
}

}  // namespace

Light inWideGamut(const Light& light) {
  constexpr double kMatrix[3][3] = {
      {0.54195, 0.36015, 0.09791}, {0.07699, 0.76797, 0.15504}, {0.05887, 0.27349, 0.66763}};
  Light converted;
  // The start value has to be a double: with an integer 0 the sum would be an integer and lose its
  // fractions.
  for (size_t c = 0; c < 3; ++c) converted[c] = std::inner_product(light.begin(), light.end(), kMatrix[c], 0.0);
  return converted;
}

Light chartPatch(size_t column, size_t row) { return kPatches[row][column]; }

Light chartScene(double x, double y) {
  // x and y must stay below 1, since 1 would index past the last cell. The points that photograph
  // samples do.
  return chartPatch(static_cast<size_t>(x * kChartColumns), static_cast<size_t>(y * kChartRows));
}

Light sampleScene(double x, double y) {
  if (x > 0.06 && x < 0.42 && y > 0.62 && y < 0.94) return colorChart((x - 0.06) / 0.36, (y - 0.62) / 0.32);
  // One stop for each 1/32 of the width around mid grey at x = 0.61, from 4.8 stops below to about
  // 3.5 above.
  if (x > 0.46 && x < 0.72 && y > 0.84 && y < 0.94) return grey(0.18 * std::exp2((x - 0.61) * 32));
  const double dx = (x - 0.85) * kAspect;
  const double dy = y - 0.78;
  // The 24 spokes have no contrast within 0.02 of the centre and full contrast from about 0.103,
  // where the light swings between 0.03 and 0.57.
  if (const double radius = std::hypot(dx, dy); radius < 0.16)
    return grey(0.3 + 0.27 * std::clamp((radius - 0.02) * 12, 0.0, 1.0) * std::sin(24 * std::atan2(dy, dx)));
  return landscape(x, y);
}

SensorMosaic photograph(const Scene& scene, uint32_t width, uint32_t height) {
  constexpr int kChannelOfSite[2][2] = {{1, 0}, {2, 1}};
  SensorMosaic mosaic{width, height, {}};
  mosaic.samples.reserve(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double* response = kSensorResponse[kChannelOfSite[y & 1][x & 1]];
      double code = 16 * kBlackLevel;
      for (const double offset : {0.25, 0.75}) {  // A site gathers light over its area.
        const Light light = scene((x + offset) / width, (y + offset) / height);
        code += (response[0] * light[0] + response[1] * light[1] + response[2] * light[2]) / 2;
      }
      // Adding 0.5 makes the cast round, and the clamp lets bright light saturate instead of
      // wrapping. Grey 0.18 on a green site gives 1024 + 0.18 * 7995 = 2463.1, stored as 2463.
      mosaic.samples.push_back(static_cast<uint16_t>(std::clamp(code + 0.5, 0.0, 65535.0)));
    }
  }
  return mosaic;
}

ClipDescription clipOfScene(const Scene& scene, uint32_t width, uint32_t height, const FrameEncoder& encoder,
                            const PlaneCoding& coding) {
  ClipDescription clip = clipOfMosaic(photograph(scene, width, height), encoder, coding);
  for (CodedPicture& picture : clip.pictures) picture.blackLevel = kBlackLevel;
  clip.tags.u16(23, kBlackLevel);
  return clip;
}

ClipDescription clipOfExposures(const Scene& scene, const Scene& secondScene, uint32_t width, uint32_t height,
                                float stops) {
  // Mixing from black scales the light: 3 stops leave 1/8 of it.
  const Scene darker = [&](double x, double y) { return mix({}, secondScene(x, y), std::exp2(-stops)); };
  ClipDescription clip = clipOfScene(scene, width, height);
  clip.secondPictures = clipOfScene(darker, width, height).pictures;
  clip.tags.f32(100, stops);
  return clip;
}

}  // namespace k7z::test
