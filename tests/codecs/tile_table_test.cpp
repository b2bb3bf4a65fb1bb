/*
 * Builds small tile-table parts byte by byte and checks what parseTileTable makes of them: halved
 * geometry, sorted tiles, the data each tile points to, and refusal of broken input. partOf writes
 * header, entries, values and data one after another, so a test varies one field at a time through
 * the flags, the StoredTile list or the value bytes. The final test needs no part: it checks how
 * computeResolutionDiscard rewrites a single entry in place for a smaller picture.
 */
#include "codecs/tile_table.h"

#include <gmock/gmock.h>

#include "codecs/tile_decoder.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "support/test_data.h"

namespace k7z {
namespace {

using test::Bytes;
using testing::ElementsAre;

struct StoredTile {
  int x = 0;
  int length = 1;
  std::array<uint8_t, 4> margins{};
};

// A 4096x2160 frame. Tile i's data is `length` bytes of value i.
Bytes partOf(uint8_t flags, const std::vector<StoredTile>& tiles, const Bytes& values = {}) {
  Bytes part{uint8_t(tiles.size()), flags, 0x10, 0x00, 0x08, 0x70};
  for (const auto& [x, length, margins] : tiles) {
    // With the margins an entry takes ten bytes. Just the low byte of the length is written, so a
    // length above 255 would no longer match the data appended below.
    for (const int byte : {x >> 8, x, 0, 0, 0, length}) part.push_back(uint8_t(byte));
    for (const uint8_t margin : margins) part.push_back(margin);
  }
  for (const uint8_t byte : values) part.push_back(byte);
  // The fill value is the position in the list, not in the sorted table, which lets a test tell
  // whose data a sorted entry received.
  for (size_t i = 0; i < tiles.size(); ++i) part.resize(part.size() + size_t(tiles[i].length), uint8_t(i));
  return part;
}

Margins marginsOf(const TileEntry& tile) { return {tile.top, tile.bottom, tile.left, tile.right}; }

Bytes withoutLast(Bytes part, size_t count) {
  part.resize(part.size() - count);
  return part;
}

TEST(TileTable, HalvesAndSortsEntriesWhichKeepTheirData) {
  // The tile at 100 is stored first. Big-endian 32-bit values start after four bytes, the first of
  // which is the plane count: 0x102 belongs to the tile at 100, and 9 to the tile at 0. The odd
  // margin 7 halves to 3.
  const Bytes part =
      partOf(0x12, {{100, 2, {2, 4, 7, 8}}, {0, 3, {2, 4, 20, 40}}}, {1, 0, 0, 1, 0, 0, 1, 2, 0, 0, 0, 9});
  const TileTable table = parseTileTable(part).value();
  EXPECT_EQ(std::tuple(table.codecKind, table.frameWidth, table.frameHeight, table.planesPerTile),
            std::tuple(CODEC_WAVELET, 4096, 2160, 1));
  EXPECT_TRUE(table.flipVertical && !table.flipHorizontal);
  EXPECT_EQ(table.firstTileLeftMargin, 10);
  const auto summary = [](const TileEntry& tile) {
    return std::tuple(tile.index, tile.x, marginsOf(tile), tile.values[0], Bytes(tile.data.begin(), tile.data.end()));
  };
  ASSERT_EQ(table.tiles.size(), 2u);
  EXPECT_EQ(summary(table.tiles[0]), std::tuple(0, 0, Margins{1, 2, 10, 20}, 9u, Bytes{1, 1, 1}));
  EXPECT_EQ(summary(table.tiles[1]), std::tuple(1, 50, Margins{1, 2, 3, 4}, 0x102u, Bytes{0, 0}));
}

TEST(TileTable, MirroredTilesChangePlaces) {
  // Positions stay ascending while the data swaps: the tile at 0 gets the byte stored with 2000.
  const Bytes part = partOf(0x20, {{0}, {2000}});
  const TileTable table = parseTileTable(part).value();
  EXPECT_THAT(table.tiles[0].data, ElementsAre(1));
  EXPECT_THAT(table.tiles[1].data, ElementsAre(0));
  EXPECT_EQ(table.tiles[1].x, 1000);
}

TEST(TileTable, ABareCodestreamIsOneTile) {
  // 0xFF 0x4F is the marker that opens a JPEG 2000 codestream. It stays part of the tile's data,
  // hence four bytes below.
  const Bytes part{0xFF, 0x4F, 1, 2};
  const TileTable table = parseTileTable(part).value();
  ASSERT_EQ(table.tiles.size(), 1u);
  EXPECT_EQ(table.codecKind, CODEC_J2K_CODESTREAM);
  EXPECT_EQ(table.tiles[0].data.size(), 4u);
  EXPECT_EQ(marginsOf(table.tiles[0]), Margins{});
}

TEST(TileTable, RefusesMalformedTables) {
  // Four planes of three values make twelve. Bytes for all of them are present, so the refusal
  // can't come from a shortage.
  Bytes twelveValues{4, 0, 0, 3};
  twelveValues.resize(4 + 12 * 4);
  const std::pair<const char*, Bytes> cases[] = {
      {"three bytes", {0xFF, 0x4F, 0xFF}},
      {"codec nibble 1", partOf(0x01, {{}})},
      {"codec nibble 6", partOf(0x06, {{}})},
      {"bit 6", partOf(0x40, {{}})},
      {"the extended table", partOf(0x80, {{}})},
      {"no tile", partOf(0, {})},
      {"four tiles", partOf(0, {{0}, {10}, {20}, {30}})},
      {"three mirrored tiles", partOf(0x20, {{0}, {10}, {20}})},
      {"mirrored with unlike margins", partOf(0x20, {{0, 1, {0, 0, 2, 0}}, {10}})},
      {"no tile at 0", partOf(0, {{2}, {10}})},
      {"an empty tile", partOf(0, {{0, 0}, {10}})},
      {"entries beyond the part", withoutLast(partOf(0, {{0}, {10}}), 3)},
      {"data beyond the part", withoutLast(partOf(0, {{0}, {10, 5}}), 1)},
      {"values beyond the part", partOf(0x03, {{}}, {4, 0, 0, 2})},
      {"two planes", partOf(0x03, {{}}, {2, 0, 0, 0})},
      {"more than nine values", partOf(0x02, {{}}, twelveValues)},
  };
  for (const auto& [name, part] : cases) EXPECT_FALSE(parseTileTable(part)) << name;
}

TEST(TileTable, KindFourHasATableButNoDecoder) {
  const Bytes part = partOf(0x04, {{}});
  OutputJob job;
  EXPECT_EQ(parseTileTable(part).value().codecKind, CODEC_KIND_4);
  EXPECT_EQ(createTileDecoder(part, job, 1), nullptr);
}

TEST(ResolutionDiscard, RescalesTheEntry) {
  using Geometry = std::array<int32_t, 7>;  // x, top, bottom, left, right, width, height
  const struct {
    const char* name;
    Geometry before;
    int maxLevels, wantedWidth, wantedHeight, levels;
    Geometry after;
  } cases[] = {
      {"full size", {0, 4, 6, 5, 7, 1036, 1090}, 5, 2048, 1080, 0, {0, 4, 6, 5, 7, 1036, 1090}},
      {"fractions gather on the right", {1013, 6, 6, 7, 5, 1035, 1092}, 5, 512, 270, 2, {252, 2, 1, 1, 2, 258, 273}},
      {"too few levels", {0, 0, 0, 0, 0, 2048, 1080}, 1, 256, 135, 1, {0, 0, 255, 0, 0, 1024, 540}},
      {"too few rows", {0, 2, 8, 0, 0, 2048, 1080}, 5, 1024, 540, 1, {0, 1, 0, 0, 0, 1024, 540}},
  };
  // The bottom margin is what the height leaves after the top margin and the wanted rows, held
  // within 0 to 255: 540 - 0 - 135 = 405 becomes 255, and 540 - 1 - 540 = -1 becomes 0.
  for (const auto& c : cases) {
    const auto [x, top, bottom, left, right, width, height] = c.before;
    TileEntry e{x, top, bottom, left, right, width, height};
    EXPECT_EQ(computeResolutionDiscard(e, c.maxLevels, 5, 2048, 1080, c.wantedWidth, c.wantedHeight), c.levels)
        << c.name;
    EXPECT_EQ((Geometry{e.x, e.top, e.bottom, e.left, e.right, e.width, e.height}), c.after) << c.name;
  }
  TileEntry entry;
  EXPECT_FALSE(computeResolutionDiscard(entry, -1, 0, 8, 8, 8, 8));
}

}  // namespace
}  // namespace k7z
