/*
 * Reads a wavelet tile's fixed header, then works out the size and scale of the bands and the
 * place of the segments, without decoding a coefficient. Bands must be laid out before chunks are
 * walked, because a level's chunk count follows from its largest band, and a level's start is
 * known only once the one before it has been walked. The tile keeps a view of the data, which must
 * outlive it.
 */
#include "codecs/wavelet/wavelet_tile.h"

#include <algorithm>

#include "runtime/endian.h"
#include "runtime/numbers.h"

namespace k7z::wavelet {
namespace {

constexpr size_t kHeaderSize = 66;
// Counted after discarding, so a tile with more levels can still be opened at a reduced size.
constexpr size_t kMaxDecodedLevels = 5;
constexpr size_t kMinLevelSide = 3;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kChunkAlignment = 16;
constexpr size_t kLevelAlignment = 64;
constexpr size_t kComponentStart = 50;  // Levels are aligned from where the camera's own bytes begin: the step code.
constexpr unsigned kSegmentLengthBits = 13;

struct Quantiser {
  int exponent;
  uint32_t mantissa;  // 12 bits, with the leading one.
};

// Divides the quantiser by stepCode / 4096.
Quantiser applyStepCode(Quantiser quantiser, uint32_t stepCode) {
  if (stepCode == 0) return quantiser;
  // A 12-bit stepCode cannot make the mantissa smaller, so only growth needs normalising below.
  // Mantissa 2048 with step code 1024 becomes 8192, and the return gives 2048 with the exponent
  // lowered by 2.
  quantiser.mantissa = (quantiser.mantissa * 4096 + stepCode / 2) / stepCode;
  if (quantiser.mantissa < 4096) return quantiser;
  for (; quantiser.mantissa >= 8192; --quantiser.exponent) quantiser.mantissa >>= 1;
  return {quantiser.exponent - 1, (quantiser.mantissa + 1) >> 1};
}

uint32_t scaleOfBand(const WaveletTileHeader& header, size_t band) {
  const uint32_t stored = header.quantisers[band];
  const auto [exponent, mantissa] =
      applyStepCode({static_cast<int>(stored >> 11), (stored & 0x7FF) | 0x800}, header.stepCode);
  // A lower exponent means a larger scale: stored 0x6800 has exponent 13 and mantissa 2048, which
  // without a step code gives 2048 << 2 = 8192.
  return exponent <= 15 ? mantissa << (15 - exponent) : mantissa >> (exponent - 15);
}

bool layOutLevels(const WaveletTileHeader& header, int discard, std::vector<WaveletLevel>& levels) {
  size_t width = ceilDiv(static_cast<size_t>(header.width), size_t{1} << discard);
  size_t height = ceilDiv(static_cast<size_t>(header.height), size_t{1} << discard);
  // From the finest level down, since each low band is the next level's picture: a width of 25
  // splits into 13 low and 12 high.
  for (size_t i = levels.size() - 1; i > 0; --i) {
    if (std::min(width, height) < kMinLevelSide) return false;
    const size_t lowWidth = (width + 1) / 2;
    const size_t lowHeight = (height + 1) / 2;
    levels[i].width = width;
    levels[i].height = height;
    // Levels count from the coarsest, so discarding fine ones leaves these quantiser indices
    // unchanged.
    levels[i].bands = {{width / 2, lowHeight, scaleOfBand(header, 3 * i - 2) << 1},
                       {lowWidth, height / 2, scaleOfBand(header, 3 * i - 1) << 1},
                       {width / 2, height / 2, scaleOfBand(header, 3 * i) << 2}};
    width = lowWidth;
    height = lowHeight;
  }
  levels[0].width = width;
  levels[0].height = height;
  levels[0].bands = {{width, height, scaleOfBand(header, 0)}};
  return true;
}

// Walks the chunks of level `number` from `offset`, and leaves that at the next level.
bool findSegments(std::span<const uint8_t> data, size_t number, size_t& offset, WaveletLevel& level) {
  // At 65 x 65, HL and LH hold 1056 coefficients and HH 1024, so there are two chunks, and HH has
  // nothing in the second.
  const size_t count = ceilDiv(std::ranges::max(level.bands, {}, &WaveletBand::size).size(), kBlockSize);
  level.chunks.reserve(std::min(count, data.size() / kChunkAlignment));
  while (level.chunks.size() < count) {
    if (!fitsWithin(offset, kChunkHeaderSize, data.size())) return false;
    // A byte that is not read, the level in 4 bits, and the four lengths.
    const uint64_t header = readBigEndian64(&data[offset]);
    unsigned shift = kPlaneCount * kSegmentLengthBits;
    if ((header >> shift & 0xF) != number) return false;
    size_t size = kChunkHeaderSize;
    for (WaveletSegment& segment : level.chunks.emplace_back()) {
      shift -= kSegmentLengthBits;
      segment = {offset + size, static_cast<size_t>(header >> shift & ((1u << kSegmentLengthBits) - 1))};
      size += segment.length;
    }
    // Only the unpadded size must fit, so the last chunk may lack its padding.
    if (!fitsWithin(offset, size, data.size())) return false;
    offset += roundUp(size, kChunkAlignment);
  }
  // Chunks that end at 130 are 80 bytes past byte 50; that rounds up to 128, so the next level
  // starts at 178.
  offset = kComponentStart + roundUp(offset - kComponentStart, kLevelAlignment);
  return true;
}

}  // namespace

std::optional<WaveletTileHeader> readWaveletTileHeader(std::span<const uint8_t> data) {
  if (data.size() < kHeaderSize) return std::nullopt;
  WaveletTileHeader header{.width = readBigEndian16(&data[0]),
                           .height = readBigEndian16(&data[2]),
                           .levels = data[4],
                           .scaleMode = data[5] & 3,
                           .stepCode = uint32_t{readBigEndian16(&data[kComponentStart])} >> 4};
  if (header.scaleMode == 3) return std::nullopt;
  // Unlike the rest: the container exchanges their bytes, as JPEG 2000 frames need.
  for (size_t band = 0; band < header.quantisers.size(); ++band)
    header.quantisers[band] = readLittleEndian<uint16_t>(&data[6 + 2 * band]);
  return header;
}

std::optional<WaveletTile> parseWaveletTile(std::span<const uint8_t> data, const WaveletTileHeader& header,
                                            int discard) {
  const auto decodedLevels = static_cast<size_t>(header.levels - discard);
  if (decodedLevels > kMaxDecodedLevels) return std::nullopt;
  WaveletTile tile{data, std::vector<WaveletLevel>(decodedLevels + 1)};
  if (!layOutLevels(header, discard, tile.levels)) return std::nullopt;
  size_t offset = kHeaderSize;
  for (size_t number = 0; number < tile.levels.size(); ++number)
    if (!findSegments(data, number, offset, tile.levels[number])) return std::nullopt;
  return tile;
}

}  // namespace k7z::wavelet
