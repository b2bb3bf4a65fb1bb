/*
 * Paints a synthetic picture from hashed coordinates and hands it to the test encoders. codeAt
 * gives the noise-free value of one colour at one place; sceneMosaic picks the colour by the
 * sample's place in its 2x2 cell and adds noise, and the other forms derive from that mosaic. The
 * mosaic, the planes and the stream are function-local statics that pull each other in on first
 * use, so that first call also pays for the making.
 */
#include "bench_scene.h"

#include <algorithm>
#include <cmath>

#include "support/clip_builder.h"
#include "support/dct_encoder.h"
#include "support/jpegxs_encoder.h"
#include "support/wavelet_encoder.h"

namespace k7z::bench {
namespace {

constexpr double kStep = 1.0 / 1000;   // gives about 3 bits a sample
constexpr float kShotNoise = 0.0012f;  // the square law makes it the same at every level

// -1 .. 1, the same on every machine.
float hashed(int x, int y, int salt) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ uint32_t(salt) * 0xC2B2AE3Du;
  h = (h ^ h >> 16) * 0x7FEB352Du;
  h = (h ^ h >> 15) * 0x846CA68Bu;
  // 24 bits fit a float exactly. Divided by 2^23 they give 0 up to just under 2, so the result can
  // be -1 but never 1.
  return static_cast<float>(h >> 8) / (1 << 23) - 1;
}

// Hashed values on a grid of 2^scale samples, interpolated.
float blotches(int x, int y, int scale) {
  const auto fraction = [&](int v) {
    return static_cast<float>(v & ((1 << scale) - 1)) / static_cast<float>(1 << scale);
  };
  const auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
  const auto along = [&](int row) {
    return mix(hashed(x >> scale, row, scale), hashed((x >> scale) + 1, row, scale), fraction(x));
  };
  return mix(along(y >> scale), along((y >> scale) + 1), fraction(y));
}

// Channel 0 is red, 1 green, 2 blue. The result is the root of the light.
float codeAt(int x, int y, int channel) {
  constexpr float kSky[] = {0.42f, 0.58f, 0.62f};
  constexpr float kFoliage[] = {0.24f, 0.34f, 0.18f};
  const float u = static_cast<float>(x) / kSceneWidth;
  const float v = static_cast<float>(y) / kSceneHeight;

  // 6 by 4 patches of 200 samples, with a 16-sample frame at their top and left. y needs no
  // offset, since 1200 is a multiple of 200.
  if (x >= 300 && x < 1500 && y >= 1200 && y < 2000) {
    const bool frame = (x - 300) % 200 < 16 || y % 200 < 16;
    return frame ? 0.08f : 0.4f + 0.25f * hashed((x - 300) / 200, y / 200, 20 + channel);
  }
  // The phase follows the squared radius, so the rings narrow outwards: at radius r it advances
  // r/350 radians a sample, which is 1 at the rim.
  const float ring = static_cast<float>((x - 3200) * (x - 3200) + (y - 1500) * (y - 1500));
  if (ring < 350 * 350) return 0.4f + 0.12f * std::cos(ring / 700);
  if (v < 0.35f + 0.1f * blotches(x, 0, 8)) {
    const float sun = 0.002f / (0.002f + (u - 0.8f) * (u - 0.8f) + 0.28f * (v - 0.12f) * (v - 0.12f));
    return kSky[channel] * (1 - 0.4f * v) + 0.03f * blotches(x, 3 * y, 8) + 0.6f * sun;
  }
  const float sharpness = std::max(0.0f, 0.3f + blotches(x, y, 9));
  const float leaves = 0.15f * blotches(x, y, 5) + sharpness * (0.1f * blotches(x, y, 3) + 0.06f * blotches(x, y, 1));
  return kFoliage[channel] * (1 + 0.4f * blotches(x, y, 7) + leaves);
}

test::CodecPlanes codecPlanes() {
  return test::planesOfMosaic({kSceneWidth, kSceneHeight, sceneMosaic()}, {.squareRoot = false});
}

}  // namespace

const std::vector<uint16_t>& sceneMosaic() {
  static const std::vector<uint16_t> mosaic = [] {
    std::vector<uint16_t> codes;
    for (int y = 0; y < kSceneHeight; ++y) {
      for (int x = 0; x < kSceneWidth; ++x) {
        const float noise = kShotNoise * (hashed(x, y, 10) + hashed(x, y, 11) + hashed(x, y, 12));
        // The clamp keeps the product within 16 bits, since sun and noise can leave 0..1. At x =
        // 1, y = 0 the channel is 0, red.
        codes.push_back(static_cast<uint16_t>(65535 * std::clamp(codeAt(x, y, 1 + y % 2 - x % 2) + noise, 0.0f, 1.0f)));
      }
    }
    return codes;
  }();
  return mosaic;
}

const test::J2kPicture& scenePlanes() {
  static const test::J2kPicture picture = [] {
    test::J2kPicture result{kSceneWidth / 2, kSceneHeight / 2, std::vector<std::vector<float>>(4)};
    auto code = sceneMosaic().begin();
    // Scan order lets push_back alone place the samples: x = 1, y = 0 goes to plane 2, top right.
    // Codes become -0.5 up to just under 0.5.
    for (size_t y = 0; y < kSceneHeight; ++y)
      for (size_t x = 0; x < kSceneWidth; ++x) result.planes[x % 2 * 2 + y % 2].push_back(*code++ / 65536.0f - 0.5f);
    return result;
  }();
  return picture;
}

const test::CameraStream& sceneStream() {
  static const test::CameraStream stream = test::encodeCameraStream(scenePlanes(), {.step = kStep});
  return stream;
}

test::CodedPicture sceneAsWavelet() { return test::waveletEncoder({.step = 70})(codecPlanes()); }

test::CodedPicture sceneAsDct() { return test::dctEncoder({.scale = 7})(codecPlanes()); }

test::Bytes sceneAsJpegXs() {
  constexpr int kBlack = kJpegXsBlackLevel / 4;
  test::XsMosaic mosaic{kSceneWidth + kJpegXsLeftMargin, kSceneHeight};
  for (int y = 0; y < mosaic.height; ++y) {
    for (int x = 0; x < mosaic.width; ++x) {
      // The scene is shifted by one column and mirrored at the left: x = 0 takes column 3, x = 3
      // column 0, x = 4 column 1. The limit at the right depends on parity, so x = 4099 takes
      // column 4094 instead of 4096 and keeps its colour.
      const int column = std::min(std::abs(x + 1 - kJpegXsLeftMargin), kSceneWidth - 2 + (x + 1) % 2);
      const double root = sceneMosaic()[size_t(y) * kSceneWidth + column] / 65535.0;
      // Squaring undoes the root, and the light is laid between black, 4033 / 4 = 1008, and 16383:
      // a root of 0.5 gives 4851.
      mosaic.samples.push_back(static_cast<uint16_t>(kBlack + root * root * (16383 - kBlack)));
    }
  }
  return test::encodeJpegXs(mosaic, {.quantisation = 3});
}

test::CodedPicture sceneAt8K() {
  const test::J2kPicture& quarter = scenePlanes();
  test::J2kPicture whole{2 * quarter.width, 2 * quarter.height, {}};
  for (const std::vector<float>& source : quarter.planes) {
    std::vector<float>& plane = whole.planes.emplace_back();
    // Two halves make one row, and the source rows start over after 1080, so a plane holds its
    // source twice across and twice down.
    for (int half = 0; half < 2 * whole.height; ++half)
      std::copy_n(&source[size_t(half / 2 % quarter.height) * quarter.width], quarter.width, back_inserter(plane));
  }
  return test::jpeg2000Picture(test::encodeCameraStream(whole, {.step = kStep}));
}

}  // namespace k7z::bench
