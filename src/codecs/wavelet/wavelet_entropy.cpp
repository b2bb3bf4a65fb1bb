#include "codecs/wavelet/wavelet_entropy.h"

#include <algorithm>

#include "codecs/wavelet/prefix_code_table.h"

namespace k7z::wavelet {
namespace {

// Symbol s is the magnitudes from 2^s, followed by a sign and s bits. The sign lands on the base's own bit.
constexpr Alphabet kMagnitudes = [] {
  Alphabet alphabet{};
  for (unsigned s = 0; s < alphabet.size(); ++s) alphabet[s] = {uint16_t(1 << s), uint8_t(s + 1)};
  return alphabet;
}();

// Runs of 1 to 8 have a symbol each; the other symbols cover an octave each, up to 2048.
constexpr Alphabet kRunLengths = [] {
  Alphabet alphabet{};
  for (unsigned s = 0; s < 8; ++s) alphabet[s] = {uint16_t(s + 1), 0};
  for (unsigned s = 8; s < alphabet.size(); ++s) alphabet[s] = {uint16_t((1 << (s - 5)) + 1), uint8_t(s - 5)};
  return alphabet;
}();

// The two bits that open a block. With neither, all of it is zero.
constexpr uint32_t kStartsWithValues = 0b01;
constexpr uint32_t kStartsWithZeros = 0b10;

struct SegmentCodes {
  PrefixCodeTable magnitudes;
  PrefixCodeTable zeroRuns;
  PrefixCodeTable valueRuns;
};

inline size_t decodeRun(MsbBitReader& in, const PrefixCodeTable& table) {
  const auto [base, extra] = table.decode(in);
  return base + extra;
}

// A magnitude stands for the middle of its interval. The product wraps.
inline int32_t decodeCoefficient(MsbBitReader& in, const PrefixCodeTable& table, uint32_t scale) {
  const auto [base, extra] = table.decode(in);
  const uint32_t value = (2 * (base | extra) + 1) * scale;
  const uint32_t negate = 0u - (extra >= base);
  return static_cast<int32_t>((value ^ negate) - negate);
}

void decodeBandBlock(MsbBitReader& reader, const SegmentCodes& codes, uint32_t scale, int32_t* out, size_t count) {
  std::fill_n(out, count, 0);
  MsbBitReader in = reader;
  const uint32_t start = in.read(2);
  size_t next = start & kStartsWithValues ? 0 : start & kStartsWithZeros ? decodeRun(in, codes.zeroRuns) : count;
  while (next < count) {
    const size_t end = std::min(next + decodeRun(in, codes.valueRuns), count);
    do {
      out[next] = decodeCoefficient(in, codes.magnitudes, scale);
    } while (++next < end);
    if (next < count) next += decodeRun(in, codes.zeroRuns);
  }
  in.alignToByte();
  reader = in;
}

}  // namespace

bool decodeSegment(std::span<const uint8_t> data, const WaveletLevel& level, size_t chunk, size_t plane,
                   int32_t* blocks, size_t bandStride) {
  // The reader may see beyond the segment, which keeps it on its fast path; what it took is checked at the end.
  const WaveletSegment segment = level.chunks[chunk][plane];
  MsbBitReader in(data.subspan(segment.offset));
  SegmentCodes codes;
  if (!codes.magnitudes.readPrefixCodeTable(in, kMagnitudes) || !codes.zeroRuns.readPrefixCodeTable(in, kRunLengths) ||
      !codes.valueRuns.readPrefixCodeTable(in, kRunLengths))
    return false;

  const size_t first = chunk * kBlockSize;
  for (size_t b = 0; b < level.bands.size(); ++b) {
    const WaveletBand& band = level.bands[b];
    if (first < band.size())
      decodeBandBlock(in, codes, band.scale, blocks + b * bandStride, std::min(kBlockSize, band.size() - first));
  }
  return in.position() <= segment.length * 8;
}

}  // namespace k7z::wavelet
