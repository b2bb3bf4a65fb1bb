/*
 * Turns the head of a part into tile entries and later fits an entry to a smaller resolution. For
 * a part with a table, readTiles takes the fixed fields, the optional plane values and the tiles'
 * bytes, in that order; then the entries are mirrored if need be, sorted by x and numbered.
 * Parsing leaves width and height at 0, and both have to be filled in before
 * computeResolutionDiscard rewrites the entry in place.
 */
#include "codecs/tile_table.h"

#include <algorithm>
#include <cmath>

#include "runtime/byte_buffer.h"

namespace k7z {
namespace {

constexpr size_t kMaxTiles = 3;
constexpr uint8_t kFlipVertical = 0x10;
constexpr uint8_t kFlipHorizontal = 0x20;
constexpr uint8_t kForeignFlags = 0xC0;  // Bit 7 marks the longer entries of the GPU hand-off.
constexpr int32_t kMaxMargin = 255;      // The GPU hand-off has one byte for a margin.
constexpr int kMaxDiscard = 32;          // No codec has more levels.

bool readPlaneValues(ByteBuffer& in, TileTable& table) {
  const uint32_t head = in.readUInt32();
  const uint32_t planes = head >> 24;
  // A head of 0x04000002 means 4 planes of 2 values, so 8 for each tile; 3 values a plane would
  // make 12, more than an entry holds.
  const size_t count = size_t{planes} * (head & 0xFFFFFF);
  if ((planes != 1 && planes != 4) || count > TileEntry::kMaxValues) return false;
  table.planesPerTile = static_cast<int32_t>(planes);
  for (TileEntry& tile : table.tiles) std::generate_n(tile.values.begin(), count, [&] { return in.readUInt32(); });
  return true;
}

// Two mirrored tiles change places, which only works if their overlaps are alike.
bool mirrorTiles(std::vector<TileEntry>& tiles) {
  if (tiles.size() != 2) return tiles.size() == 1;
  std::swap(tiles[0].x, tiles[1].x);
  return tiles[0].left == tiles[1].left && tiles[0].right == tiles[1].right;
}

bool readTiles(ByteBuffer in, TileTable& table) try {
  const size_t count = in.readUInt8();
  const uint8_t flags = in.readUInt8();
  table.flipHorizontal = flags & kFlipHorizontal;
  table.flipVertical = flags & kFlipVertical;
  table.frameWidth = in.readUInt16();
  table.frameHeight = in.readUInt16();
  // Checked before the loop, because a count above kMaxTiles would write past the end of
  // `lengths`.
  if (count < 1 || count > kMaxTiles || (flags & kForeignFlags)) return false;

  std::array<uint32_t, kMaxTiles> lengths{};
  table.tiles.resize(count);
  for (size_t i = 0; i < count; ++i) {
    TileEntry& tile = table.tiles[i];
    tile.x = in.readUInt16() / 2;
    lengths[i] = in.readUInt32();
    for (int32_t* margin : {&tile.top, &tile.bottom, &tile.left, &tile.right}) *margin = in.readUInt8() / 2;
    // mirrorTiles may later give x = 0 to the other tile, but it insists on equal left margins, so
    // this value still holds.
    if (tile.x == 0) table.firstTileLeftMargin = tile.left;
    if (lengths[i] == 0) return false;
  }

  const bool hasValues = table.codecKind == CODEC_WAVELET || table.codecKind == CODEC_DCT16;
  if (hasValues && !readPlaneValues(in, table)) return false;
  // The bytes lie in the table's order, so they are handed out before the sort, while lengths[i]
  // still belongs to tiles[i].
  for (size_t i = 0; i < count; ++i) table.tiles[i].data = in.readSpan(lengths[i]);
  return true;
} catch (const BufferUnderrun&) {
  return false;
}

}  // namespace

std::optional<TileTable> parseTileTable(ByteSpan part) {
  TileTable table;
  table.codecKind = codecKindOfPart(part);
  if (table.codecKind == CODEC_INVALID) return std::nullopt;
  if (table.codecKind == CODEC_J2K_CODESTREAM) {
    table.tiles.emplace_back().data = part;
    return table;
  }

  if (!readTiles(ByteBuffer::wrap(part), table)) return std::nullopt;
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
  // For a source of 4096 x 2160 and a wanted 1024 x 540 this first holds at 2 levels.
  const auto matches = [&] { return sourceWidth >> levels == wantedWidth && sourceHeight >> levels == wantedHeight; };
  while (!matches() && levels < std::min(maxLevels, kMaxDiscard)) ++levels;

  // The GPU back-ends get these margins too and count on the single-precision roundings.
  const auto scaled = [&](int32_t value) { return std::ldexp(static_cast<float>(value), -levels); };
  const auto halved = [&](int32_t value) { return static_cast<int32_t>(value / (int64_t{1} << levels)); };
  const float left = scaled(entry.left);
  // The fraction of a column that halving the width drops goes to the right margin. One level
  // takes a width of 1001 with side margins of 5 to 500, left to 2 and right to 2.5 + 0.5 + 0.5 =
  // 3, which leaves 495 columns.
  const float lostColumn = scaled(entry.width) - static_cast<float>(halved(entry.width));
  entry.top = static_cast<int32_t>(std::lround(scaled(entry.top)));
  entry.left = static_cast<int32_t>(left);
  entry.right = static_cast<int32_t>(scaled(entry.right) + (left - std::floor(left)) + lostColumn);
  // From here on x counts from the end of the first tile's left margin: 2000 with a margin of 5
  // becomes 1000 - 2 = 998 after one level.
  if (entry.x != 0) entry.x = static_cast<int32_t>(scaled(entry.x) - std::floor(scaled(firstTileLeftMargin)));
  entry.width = halved(entry.width);
  entry.height = halved(entry.height);

  // Whatever the roundings did, the bottom margin is what remains below the wanted rows.
  const int64_t surplusRows = int64_t{entry.height} - entry.top - wantedHeight;
  entry.bottom = static_cast<int32_t>(std::clamp<int64_t>(surplusRows, 0, kMaxMargin));
  return levels;
}

}  // namespace k7z
