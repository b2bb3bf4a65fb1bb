// The general tools of ISO 15444-1: OpenJPEG encodes, and both decode.
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "j2k_decoding.h"
#include "support/openjpeg_peer.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

using Parameters = opj_cparameters_t;

// Sine and noise together stay within 0.7 of half the range, so nothing clips: unsigned samples
// lie between 0.4 and 1.7 times half. The fixed seed gives the same picture on every run.
PeerImage wavesAndNoise(PeerImage image, int components) {
  std::mt19937 random(1);
  const double half = std::ldexp(1.0, image.precision - 1);
  image.components.resize(size_t(components));
  for (std::vector<int32_t>& samples : image.components) {
    const double pitch = 5 + random() % 9;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const double noise = x % 50 < 30 ? 0.1 * (random() % 1000) / 1000 : 0;
        samples.push_back(
            int32_t(half * ((image.isSigned ? 0 : 1) + 0.6 * std::sin(x / pitch) * std::cos(y / 7.0) + noise)));
      }
    }
  }
  return image;
}

// Three layers, the last of them lossless if the kernel is reversible.
void layers(Parameters& p) {
  p.tcp_numlayers = 3;
  p.tcp_rates[0] = 30;
  p.tcp_rates[1] = 6;
}

// Reads numresolution, so that must be set first. Four resolutions get 32x16, 16x32, 16x16 and
// 16x32, and OpenJPEG takes the first of these for the largest resolution.
void precincts(Parameters& p) {
  p.csty |= 1;
  p.res_spec = p.numresolution;
  for (int r = 0; r < p.numresolution; ++r) p.prcw_init[r] = r ? 16 : 32, p.prch_init[r] = r % 2 ? 32 : 16;
}

// The grid starts at (2, 1), before the picture does. The default shape covers x from 5 to 135 and
// y from 3 to 79, which gives three columns and three rows of tiles, the outer ones cut by the
// picture's edges.
void tiles(Parameters& p) {
  p.tile_size_on = OPJ_TRUE;
  p.cp_tx0 = 2;
  p.cp_ty0 = 1;
  p.cp_tdx = 45;
  p.cp_tdy = 37;
}

// With a single layer and a single precinct, several of the orders would give the same sequence of
// packets, so both are multiplied here.
template <OPJ_PROG_ORDER kOrder>
void ordered(Parameters& p) {
  p.prog_order = kOrder;
  layers(p);
  precincts(p);
  tiles(p);
}

template <int kStyle>
void styled(Parameters& p) {
  p.mode = kStyle;
  p.cblockh_init = 16;
  layers(p);
}

// End bounds are exclusive. The three entries cover each packet of four resolutions and three
// components once: resolutions 0 and 1 of all components, then 2 and 3 of components 1 and 2, then
// 2 and 3 of component 0. OpenJPEG counts these tiles from 1.
void changingProgression(Parameters& p) {
  layers(p);
  precincts(p);
  p.numpocs = 3;
  p.POC[0] = {.resno0 = 0, .compno0 = 0, .layno1 = 3, .resno1 = 2, .compno1 = 3, .prg1 = OPJ_CPRL, .tile = 1};
  p.POC[1] = {.resno0 = 2, .compno0 = 1, .layno1 = 3, .resno1 = 4, .compno1 = 3, .prg1 = OPJ_LRCP, .tile = 1};
  p.POC[2] = {.resno0 = 2, .compno0 = 0, .layno1 = 3, .resno1 = 4, .compno1 = 1, .prg1 = OPJ_RLCP, .tile = 1};
}

// A case that gives a shape replaces the whole default, so its x0 and y0 fall back to those of
// PeerImage unless it names them.
struct Case {
  const char* name;
  void (*configure)(Parameters&);
  PeerImage shape{.x0 = 5, .y0 = 3, .width = 131, .height = 77};
  bool reversibleOnly = false;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Long and tall blocks hold 4096 samples, the standard's limit, and 2100 samples halve to bands of
// 1050, enough for a full block of 1024. In the one-sample case the column x = 47 and the row y =
// 75 fall into tiles of their own.
const Case kCases[] = {
    {"Plain", [](Parameters&) {}},
    {"LRCP", ordered<OPJ_LRCP>},
    {"RLCP", ordered<OPJ_RLCP>},
    {"RPCL", ordered<OPJ_RPCL>},
    {"PCRL", ordered<OPJ_PCRL>},
    {"CPRL", ordered<OPJ_CPRL>},
    {"ChangingProgression", changingProgression},
    // No tile of this size has an empty resolution, for which OpenJPEG would write packets when it cuts tile-parts.
    {"TileParts",
     [](Parameters& p) { tiles(p), p.tp_on = 1, p.tp_flag = 'R', p.prog_order = OPJ_RLCP; },
     {.x0 = 5, .y0 = 3, .width = 131, .height = 70}},
    {"PacketMarkers", [](Parameters& p) { layers(p), precincts(p), p.csty |= 6; }},
    {"Bypass", styled<0x01>},
    {"ResetContexts", styled<0x02>},
    {"TerminateAll", styled<0x04>},
    {"Causal", styled<0x08>},
    {"CameraStyle", styled<0x0E>},
    {"PredictableAndMarked", styled<0x30>},
    {"EveryStyle", styled<0x3F>},
    {"TruncatedBlocks", [](Parameters& p) { p.tcp_rates[0] = 12; }},
    {"SmallBlocks", [](Parameters& p) { p.cblockw_init = 4, p.cblockh_init = 8; }},
    {"LongBlocks", [](Parameters& p) { p.cblockw_init = 1024, p.cblockh_init = 4; }, {.width = 2100, .height = 20}},
    {"TallBlocks", [](Parameters& p) { p.cblockw_init = 4, p.cblockh_init = 1024; }, {.width = 20, .height = 2100}},
    // OpenJPEG's 9/7 cannot encode a line of one sample.
    {"OneSampleTilesAtOddPlaces", tiles, {.x0 = 3, .y0 = 3, .width = 45, .height = 73}, true},
    {"SignedSixteenBits", layers, {.width = 70, .height = 70, .precision = 16, .isSigned = true}},
    {"EightBitsNoLevels", [](Parameters& p) { p.numresolution = 1; }, {.width = 70, .height = 70, .precision = 8}},
};

// Shifting a negative number rounds down, so each term is a bound rounded up and negated. From 5,
// 131 samples at discard 2 give -2 + 34 = 32, where 131 / 4 rounded up would be 33.
int reduced(int start, int length, int discard) { return (-start >> discard) - (-(start + length) >> discard); }

// In OpenJPEG's integers, which are rounded and clamped. Its reduced planes can have a spare row and column.
double largestDifference(const J2kResult& ours, const PeerImage& theirs) {
  const double half = std::ldexp(1.0, theirs.precision - 1);
  double largest = 0;
  for (size_t c = 0; c < ours.planes.size(); ++c) {
    for (size_t i = 0; i < ours.planes[c].size(); ++i) {
      const double sample = std::clamp(2 * half * ours.planes[c][i], -half, half - 1) + (theirs.isSigned ? 0 : half);
      const int32_t expected =
          theirs.components[c][i / size_t(ours.width) * size_t(theirs.width) + i % size_t(ours.width)];
      // std::max would drop a NaN, as it keeps its first argument when the comparison is false.
      // Infinity remains the largest to the end.
      largest = std::isnan(sample) ? INFINITY : std::max(largest, std::abs(sample - expected));
    }
  }
  return largest;
}

class J2kAgainstOpenJpeg : public testing::TestWithParam<Case> {};

TEST_P(J2kAgainstOpenJpeg, GivesTheSameComponents) {
  const PeerImage image = wavesAndNoise(GetParam().shape, 3);
  for (const bool reversible : {true, false}) {
    if (!reversible && GetParam().reversibleOnly) continue;
    int levels = 0;
    const Bytes stream = encodeWithOpenJpeg(image, [&](Parameters& p) {
      // Set before configure, because precincts reads it and a case may lower it. For the same
      // reason levels is taken afterwards.
      p.numresolution = 4;
      p.irreversible = !reversible;
      GetParam().configure(p);
      levels = p.numresolution - 1;
    });
    // Two planes of three at a reduced size make the reader pass over packets of both kinds.
    for (const auto& [planes, discard] : {std::pair{3, 0}, std::pair{2, std::min(levels, 2)}}) {
      const PeerImage expected = decodeWithOpenJpeg(stream, discard);
      const J2kRequest request{image.width, image.height, planes, discard, true, 3};
      forEachSimdTarget([&](const char* target) {
        SCOPED_TRACE(testing::Message() << target << " reversible " << reversible << " discard " << request.discard);
        const J2kResult result = decodeJ2k(stream, request).value();
        ASSERT_EQ(std::tuple(result.width, result.height, std::ssize(result.planes)),
                  std::tuple(reduced(image.x0, image.width, request.discard),
                             reduced(image.y0, image.height, request.discard), request.planes));
        // OpenJPEG's 9/7 constants are off in the fifth digit.
        EXPECT_LE(largestDifference(result, expected), reversible ? 0 : 0.5 + std::ldexp(3.0, image.precision - 16));
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, J2kAgainstOpenJpeg, testing::ValuesIn(kCases), testing::PrintToStringParamName());

}  // namespace
}  // namespace k7z::test
