#include "codecs/tile_table.h"

#include <algorithm>
#include <cmath>

namespace k7z {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr size_t kHeadSize = 6;
constexpr size_t kEntrySize = 10;
constexpr size_t kMaxTiles = 3;
constexpr uint8_t kFlipVertical = 0x10;
constexpr uint8_t kFlipHorizontal = 0x20;
constexpr uint8_t kForeignFlags = 0xC0;  // bit 7 marks the longer entries of the GPU hand-off
constexpr int32_t kMaxMargin = 255;      // a margin has one byte of the margin word
constexpr int kMaxDiscard = 32;          // no codec has more levels

// Takes a big-endian number off the front. The caller has checked that it is there.
uint32_t take(Bytes& in, size_t size) {
  uint32_t value = 0;
  for (const uint8_t byte : in.first(size)) value = value << 8 | byte;
  in = in.subspan(size);
  return value;
}

int32_t takeHalved(Bytes& in, size_t size) { return static_cast<int32_t>(take(in, size) >> 1); }

bool readPlaneValues(Bytes& in, TileTable& table) {
  if (in.size() < 4) return false;
  const uint32_t planes = take(in, 1);
  const size_t count = size_t{planes} * take(in, 3);
  if ((planes != 1 && planes != 4) || count > TileEntry::kMaxValues) return false;
  if (in.size() < 4 * count * table.tiles.size()) return false;
  table.planesPerTile = static_cast<int32_t>(planes);
  for (TileEntry& tile : table.tiles) std::generate_n(tile.values.begin(), count, [&] { return take(in, 4); });
  return true;
}

// Two mirrored tiles change places, which only works if their overlaps are alike.
bool mirrorTiles(std::vector<TileEntry>& tiles) {
  if (tiles.size() != 2) return tiles.size() == 1;
  std::swap(tiles[0].x, tiles[1].x);
  return tiles[0].left == tiles[1].left && tiles[0].right == tiles[1].right;
}

bool readTiles(Bytes in, TileTable& table) {
  if (in.size() < kHeadSize) return false;
  const size_t count = take(in, 1);
  const uint32_t flags = take(in, 1);
  table.flipHorizontal = flags & kFlipHorizontal;
  table.flipVertical = flags & kFlipVertical;
  table.frameWidth = static_cast<int32_t>(take(in, 2));
  table.frameHeight = static_cast<int32_t>(take(in, 2));
  if (count < 1 || count > kMaxTiles || (flags & kForeignFlags) || in.size() < count * kEntrySize) return false;

  std::array<uint32_t, kMaxTiles> lengths{};
  table.tiles.resize(count);
  for (size_t i = 0; i < count; ++i) {
    TileEntry& tile = table.tiles[i];
    tile.x = takeHalved(in, 2);
    lengths[i] = take(in, 4);
    for (int32_t* margin : {&tile.top, &tile.bottom, &tile.left, &tile.right}) *margin = takeHalved(in, 1);
    if (tile.x == 0) table.firstTileLeftMargin = tile.left;
  }

  const bool hasValues = table.codecKind == CODEC_WAVELET || table.codecKind == CODEC_DCT16;
  if (hasValues && !readPlaneValues(in, table)) return false;

  for (size_t i = 0; i < count; ++i) {
    if (lengths[i] == 0 || lengths[i] > in.size()) return false;
    table.tiles[i].data = in.first(lengths[i]);
    in = in.subspan(lengths[i]);
  }
  return true;
}

}  // namespace

std::optional<TileTable> parseTileTable(Bytes part) {
  TileTable table;
  table.codecKind = codecKindOfPart(part);
  if (table.codecKind == CODEC_INVALID) return std::nullopt;
  if (table.codecKind == CODEC_J2K_CODESTREAM) {
    table.tiles.emplace_back().data = part;
    return table;
  }

  if (!readTiles(part, table)) return std::nullopt;
  if (table.flipHorizontal && !mirrorTiles(table.tiles)) return std::nullopt;
  std::ranges::stable_sort(table.tiles, {}, &TileEntry::x);
  int32_t index = 0;
  for (TileEntry& tile : table.tiles) tile.index = index++;
  if (table.tiles.front().x != 0) return std::nullopt;
  return table;
}

std::optional<int> computeResolutionDiscard(TileEntry& entry, int maxLevels, int32_t firstTileLeftMargin,
                                            int64_t sourceWidth, int64_t sourceHeight, int64_t wantedWidth,
                                            int64_t wantedHeight) {
  if (maxLevels < 0) return std::nullopt;
  int levels = 0;
  const auto matches = [&] { return sourceWidth >> levels == wantedWidth && sourceHeight >> levels == wantedHeight; };
  while (!matches() && levels < std::min(maxLevels, kMaxDiscard)) ++levels;

  // The GPU back-ends get these margins too and count on the single-precision roundings.
  const auto scaled = [&](int32_t value) { return std::ldexp(static_cast<float>(value), -levels); };
  const auto halved = [&](int32_t value) { return static_cast<int32_t>(value / (int64_t{1} << levels)); };
  const float left = scaled(entry.left);
  const float lostColumn = scaled(entry.width) - static_cast<float>(halved(entry.width));
  entry.top = static_cast<int32_t>(scaled(entry.top) + 0.5f);
  entry.left = static_cast<int32_t>(left);
  entry.right = static_cast<int32_t>(scaled(entry.right) + (left - std::floor(left)) + lostColumn);
  if (entry.x != 0) entry.x = static_cast<int32_t>(scaled(entry.x) - std::floor(scaled(firstTileLeftMargin)));
  entry.width = halved(entry.width);
  entry.height = halved(entry.height);

  // Whatever the roundings did, the bottom margin is what remains below the wanted rows.
  const int64_t surplusRows = int64_t{entry.height} - entry.top - wantedHeight;
  entry.bottom = static_cast<int32_t>(std::clamp<int64_t>(surplusRows, 0, kMaxMargin));
  return levels;
}

}  // namespace k7z
