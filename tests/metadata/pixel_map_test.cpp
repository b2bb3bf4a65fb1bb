/*
 * Builds pixel map payloads by hand, in a plain and a compressed layout, and checks which entries
 * they decode to, which payloads are refused and how equal maps share their entries. Map puts
 * together the header, the fields and two bit streams, and a test overrides the members it wants
 * to differ. Decoded entries are kept in PixelMapCache, which outlives a single test, so the
 * fixture empties it first and some tests empty it again to force a fresh decode.
 */
#include "metadata/pixel_map.h"

#include <gmock/gmock.h>

#include <bit>
#include <random>
#include <thread>

#include "metadata/pixel_map_cache.h"
#include "support/bytes.h"
#include "support/clip/byte_writer.h"
#include "support/test_data.h"

namespace k7z::test {
namespace {

using clip::ByteWriter;
using testing::ElementsAre;

std::string repeat(std::string_view text, size_t count) {
  std::string result;
  while (count-- > 0) result += text;
  return result;
}

// Four entries on a 10 x 5 grid whose image starts at (2, 1).
struct Map {
  uint16_t width = 10;
  uint16_t height = 5;
  uint32_t count = 4;
  // With level data this is the number of runs, here the three codes 0, 10 and 11. With empty
  // levels it is the one level that all entries share.
  uint32_t runsOrLevel = 3;
  // This is -1 in 32 bits. Each entry lies its gap plus one after the one before, so the gaps 0,
  // 12, 0, 12 give cells 0, 13, 14 and 27. Cell 27 is (7, 2) on a grid 10 wide, or (5, 1) from the
  // image start.
  uint32_t start = 0xFFFFFFFF;
  uint32_t keyHigh = 0;
  // 5-bit symbols: 0 is two entries of level 4, 10 one of level 15, 11 one of level 2.
  Bytes levels = bytesOfBits("0100  0 1(1 10100) 1(0 1(1 01111) 1(1 00010))  0 10 11");
  // 4-bit symbols: 0 is a gap of 0 and 1 a gap of 12.
  Bytes deltas = bytesOfBits("0011  0 1(1 0000) 1(1 1100)  0 1 0 1");

  ByteWriter head(uint16_t version) const {
    return ByteWriter()
        .zeros(56)
        .u16(version)
        .u16(0)
        .u16(2)
        .u16(1)
        .u8(0xF0)
        .zeros(3)
        .u16(width)
        .u16(height)
        .u32(4095)
        .u32(count)
        .zeros(16);
  }
  // Each bit stream holds the symbol width less one in four bits, then a tree, then the codes. A
  // leaf is 1 and its symbol. An inner node is 0 and then, for each of its two children, either 0
  // for none or 1 and the child.
  Bytes payload() const {
    return head(2)
        .u32(levels.size())
        .u32(deltas.size())
        .u32(runsOrLevel)
        .u32(start)
        .u32(keyHigh)
        .u32(std::bit_cast<uint32_t>(0.5f))
        .bytes(levels)
        .bytes(deltas)
        .take();
  }
  std::optional<PixelMap> decode() const { return PixelMap::decode(payload()); }
};

// Relies on entryAt giving nothing for the first index past the end.
std::vector<PixelMapPoint> pointsOf(const PixelMap& map) {
  std::vector<PixelMapPoint> points;
  while (const auto point = map.entryAt(static_cast<uint32_t>(points.size()))) points.push_back(*point);
  return points;
}

class PixelMapTest : public testing::Test {
  void SetUp() override { PixelMapCache::clear(); }
};

TEST_F(PixelMapTest, Plain) {
  ByteWriter out = Map{.count = 2}.head(1);
  // An entry holds x from bit 18, y from bit 4 and the level in the low four bits. Here (9, 4)
  // less the image start (2, 1) gives (7, 3).
  const Bytes payload = out.zeros(24).u32Little(9 << 18 | 4 << 4 | 3).u32Little(1 << 18 | 5).take();
  const PixelMap map = PixelMap::decode(payload).value();
  EXPECT_THAT(pointsOf(map), ElementsAre(PixelMapPoint{7, 3, 49145}, PixelMapPoint{-1, -1, 0xFFFF}));
  EXPECT_EQ(map.fixParameter, 0.007f);
  EXPECT_FALSE(PixelMap::decode(std::span(payload).first(payload.size() - 1)));
}

TEST_F(PixelMapTest, Compressed) {
  const PixelMap map = Map().decode().value();
  EXPECT_THAT(pointsOf(map), ElementsAre(PixelMapPoint{-2, -1, 65527}, PixelMapPoint{1, 0, 65527},
                                         PixelMapPoint{2, 0, 0xFFFF}, PixelMapPoint{5, 1, 0}));
  EXPECT_EQ(map.fixParameter, 0.5f);
}

TEST_F(PixelMapTest, DegenerateTrees) {
  const auto entries = [](const std::string& deltas) {
    PixelMapCache::clear();
    return *Map{.count = 3, .runsOrLevel = 0x107, .levels = {}, .deltas = bytesOfBits(deltas)}.decode().value().entries;
  };
  // A root that is a leaf; then a tree whose only code is 01, so that 11 gives no symbol; then one 32 deep.
  EXPECT_THAT(entries("0001 1 10"), ElementsAre(2 << 18 | 7, 5 << 18 | 7, 8 << 18 | 7));
  // The bits 11 are skipped, the next 01 gives the second gap of 2, and the third entry finds no
  // code left and takes a gap of 0.
  EXPECT_THAT(entries("0001 0 1(0 0 1(1 10)) 0  01 11 01"), ElementsAre(2 << 18 | 7, 5 << 18 | 7, 6 << 18 | 7));
  EXPECT_THAT(entries("0001" + repeat("0 0 1", 32) + "1 10" + repeat("1", 32)),
              ElementsAre(2 << 18 | 7, 3 << 18 | 7, 4 << 18 | 7));
}

TEST_F(PixelMapTest, HostileMapsFail) {
  // Each case breaks one rule. A height of 2 leaves 20 cells, too few for cell 27; counts of 3 and
  // 5 disagree with the four entries that the runs give; bytes of 0x55 describe a tree that nests
  // without end; the last tree has three leaves for symbols of one bit.
  const Map maps[] = {
      {.width = 0},
      {.height = 2},
      {.count = 0},
      {.count = 3},
      {.count = 5},
      {.runsOrLevel = 0},
      {.runsOrLevel = 0xFFFFFFFF},
      {.runsOrLevel = 16, .levels = {}},
      {.deltas = {}},
      {.width = 65535, .height = 65535, .count = (1 << 24) + 1, .levels = {}, .deltas = bytesOfBits("0000 1 0")},
      {.width = 4096, .height = 4096, .count = 1 << 24, .levels = {}, .deltas = bytesOfBits("0000 1 0")},
      {.deltas = bytesOfBits("0001" + repeat("0 0 1", 33) + "1 00")},
      {.deltas = Bytes(1 << 20, 0x55)},
      {.deltas = bytesOfBits("0000  0 1(1 0) 1(0 1(1 0) 1(1 1))")},
  };
  for (const Map& map : maps) EXPECT_FALSE(map.decode()) << &map - maps;

  const Bytes good = Map().payload();
  for (size_t length = 0; length < good.size(); ++length)
    EXPECT_FALSE(PixelMap::decode(Bytes(good.begin(), good.begin() + length)));
  std::mt19937 random(1);
  for (int round = 0; round < 5000; ++round) {
    Bytes damaged = good;
    // The fixed seed makes a failing round repeatable. A damaged map may still decode, but then
    // every entry it counts must be readable.
    for (int i = 0; i < 3; ++i) damaged[56 + random() % (good.size() - 56)] ^= static_cast<uint8_t>(1 << random() % 8);
    PixelMapCache::clear();
    if (const auto map = PixelMap::decode(damaged)) {
      EXPECT_EQ(pointsOf(*map).size(), map->count());
    }
  }
}

TEST_F(PixelMapTest, EqualMapsShareEntriesThatOutliveTheCache) {
  const PixelMap first = Map().decode().value();
  EXPECT_EQ(Map().decode()->entries, first.entries);
  EXPECT_NE(Map{.start = 0}.decode()->entries, first.entries);
  PixelMapCache::clear();
  // Since first still holds the old entries, their address cannot be reused, and a different
  // pointer proves a new decode.
  EXPECT_NE(Map().decode()->entries, first.entries);
  EXPECT_EQ(*Map().decode()->entries, *first.entries);
}

TEST_F(PixelMapTest, OnlySoManyIdleMapsAreKept) {
  const auto cachedMaps = [] {
    size_t count = 0;
    // A maker that returns nothing turns acquire into a probe, which gives a map only if the key
    // is already cached.
    for (uint64_t key = 0; key < 80; ++key)
      count += PixelMapCache::acquire(key, [] { return std::nullopt; }) != nullptr;
    return count;
  };
  std::vector<std::shared_ptr<const PixelMapEntries>> inUse(80);
  {
    // The threads take every fourth key each, so they write to separate elements of inUse. Leaving
    // the block joins them, so all 80 maps exist before the count.
    std::vector<std::jthread> threads;
    for (uint64_t first = 0; first < 4; ++first)
      threads.emplace_back([&, first] {
        for (uint64_t key = first; key < 80; key += 4)
          inUse[key] = PixelMapCache::acquire(key, [] { return PixelMapEntries(1); });
      });
  }
  EXPECT_EQ(cachedMaps(), 80u);
  inUse.clear();
  EXPECT_EQ(cachedMaps(), 49u);
}

}  // namespace
}  // namespace k7z::test
