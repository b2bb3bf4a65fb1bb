/*
 * Turns a pixel-map payload into packed entries and hands them out as image points.
 * PixelMap::decode runs readPixelMap over the fields in stored order; the version then selects
 * plain words, copied as they are, or two prefix-coded streams, expanded through PixelMapCache so
 * that equal maps share one vector. Failure shows as null entries or as BufferUnderrun, and decode
 * turns both into an empty result. Levels stay packed until entryAt, which computes the correction
 * value and subtracts the origin.
 */
#include "metadata/pixel_map.h"

#include <cmath>

#include "metadata/pixel_map_cache.h"
#include "metadata/prefix_code.h"
#include "runtime/byte_buffer.h"
#include "runtime/crc32.h"
#include "runtime/endian.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr size_t kFirstFieldOffset = 56;
constexpr uint32_t kMaxCount = 1 << 24;
// A gap takes at least a bit, unless all are alike: as they are along one dead row or column.
constexpr size_t kMaxCountWithoutBits = 1 << 16;
constexpr uint32_t kMaxLevel = 15;

constexpr uint16_t kPlainVersion = 1;
constexpr uint16_t kCompressedVersion = 2;

// Runs of levels and gaps between positions, each a prefix-coded stream.
struct CompressedMap {
  uint16_t width;
  uint16_t height;
  uint32_t count;
  ByteSpan mapId;
  uint32_t runsOrLevel;  // the number of level runs; without a level stream, the level of every entry
  uint32_t startPosition;
  uint32_t keyHigh;
  ByteSpan levelStream;
  ByteSpan deltaStream;
};

// The streams enter the key by size only, so a cache hit needs no pass over them. Each field is
// fed at its own width in little-endian order, which gives the same key on every host.
uint64_t cacheKey(const CompressedMap& map) {
  Crc32 crc;
  const auto feed = [&](auto... values) {
    uint8_t bytes[4];
    ((writeLittleEndian(bytes, values), crc.update({bytes, sizeof values})), ...);
  };
  feed(kCompressedVersion, map.width, map.height, map.count);
  crc.update(map.mapId);
  feed(static_cast<uint32_t>(map.levelStream.size()), static_cast<uint32_t>(map.deltaStream.size()), map.runsOrLevel,
       map.startPosition);
  return uint64_t{map.keyHigh} << 32 | crc.value();
}

// Entries that hold their levels only.
std::optional<PixelMapEntries> expandLevels(const CompressedMap& map) {
  if (map.levelStream.empty()) {
    if (map.runsOrLevel > kMaxLevel) return std::nullopt;
    return PixelMapEntries(map.count, map.runsOrLevel);
  }
  // A run covers at least one entry, so there cannot be more runs than entries. The check also
  // bounds the vector of runs before it is allocated.
  if (map.runsOrLevel > map.count) return std::nullopt;
  const auto runs = expandHuffmanWords(map.levelStream, map.runsOrLevel);
  if (!runs) return std::nullopt;

  PixelMapEntries entries;
  entries.reserve(map.count);
  for (const uint16_t run : *runs) {
    // Bits 4..7 hold the length less one and bits 0..3 the level: 0x23 is three entries of level
    // 3.
    const size_t length = (run >> 4 & 15) + 1;
    if (entries.size() + length > map.count) return std::nullopt;
    entries.insert(entries.end(), length, run & 15u);
  }
  if (entries.size() != map.count) return std::nullopt;
  return entries;
}

std::optional<PixelMapEntries> expand(const CompressedMap& map) {
  std::optional<PixelMapEntries> entries = expandLevels(map);
  const auto deltas = entries ? expandHuffmanWords(map.deltaStream, map.count) : std::nullopt;
  if (!deltas) return std::nullopt;

  uint32_t position = map.startPosition;  // may be all ones, to let the first entry fall on pixel 0
  for (size_t i = 0; i < map.count; ++i) {
    // A gap of 0 means the very next pixel; from a start of 0xFFFFFFFF it wraps to position 0. At
    // a width of 4000, position 8005 becomes y 2 and x 5.
    position += (*deltas)[i] + 1u;
    if (position / map.width >= map.height) return std::nullopt;
    (*entries)[i] |= (position / map.width) << 4 | (position % map.width) << 18;
  }
  return entries;
}

void readPlainEntries(ByteBuffer& in, uint32_t count, PixelMap& map) {
  in.skip(16 + 20);
  const float parameter = in.readFloat();
  map.fixParameter = std::abs(parameter) < 1e-4f ? 0.007f : parameter;

  // Claimed before the vector is allocated, so that a payload too short for its count fails first.
  const ByteSpan words = in.readSpan(size_t{count} * 4);
  PixelMapEntries entries(count);
  for (size_t i = 0; i < count; ++i) entries[i] = readLittleEndian<uint32_t>(&words[4 * i]);
  map.entries = std::make_shared<const PixelMapEntries>(std::move(entries));
}

void readCompressedEntries(ByteBuffer& in, uint32_t count, PixelMap& map) {
  const ByteSpan mapId = in.readSpan(16);
  const uint32_t levelBytes = in.readUInt32();
  const uint32_t deltaBytes = in.readUInt32();
  const uint32_t runsOrLevel = in.readUInt32() & (levelBytes == 0 ? 0xFF : 0xFFFFFFFF);
  const uint32_t startPosition = in.readUInt32();
  const uint32_t keyHigh = in.readUInt32();
  map.fixParameter = in.readFloat();
  // 1000 delta bytes admit at most 65536 + 8000 = 73536 entries, so a tiny payload cannot ask for
  // millions.
  if (deltaBytes == 0 || count > kMaxCountWithoutBits + size_t{8} * deltaBytes) return;

  // Items in braces are evaluated from left to right, so the level stream is read before the delta
  // stream. The spans only view the payload, which suffices because acquire calls expand before it
  // returns, if at all.
  const CompressedMap compressed{map.width,
                                 map.height,
                                 count,
                                 mapId,
                                 runsOrLevel,
                                 startPosition,
                                 keyHigh,
                                 in.readSpan(levelBytes),
                                 in.readSpan(deltaBytes)};
  map.entries = PixelMapCache::acquire(cacheKey(compressed), [&] { return expand(compressed); });
}

// The result has no entries when the map is malformed.
PixelMap readPixelMap(ByteBuffer in) {
  PixelMap map;
  in.skip(kFirstFieldOffset);
  const uint16_t version = in.readUInt16();
  in.skip(2);
  map.originX = in.readUInt16();
  map.originY = in.readUInt16();
  map.minimumLevel = in.readUInt8() & 15;
  if (map.minimumLevel == 0) map.minimumLevel = 3;
  in.skip(3);
  map.width = in.readUInt16();
  map.height = in.readUInt16();
  map.scale = in.readUInt32();
  const uint32_t count = in.readUInt32();

  // A count above 0 that fits the grid also proves that the width is not 0, and expand divides by
  // it. The product of two 16-bit sizes fits 32 bits.
  if (count == 0 || count > kMaxCount || count > uint32_t{map.width} * map.height) return map;
  if (version == kPlainVersion) readPlainEntries(in, count, map);
  if (version == kCompressedVersion) readCompressedEntries(in, count, map);
  return map;
}

uint16_t correctionValue(const PixelMap& map, uint32_t level) {
  if (level == kMaxLevel || map.scale > 0xFFFF) return 0xFFFF;
  if (level < map.minimumLevel) return 0;
  // At most 14 * 14 * 65535 = 12844860, which a float holds exactly. Level 4 at scale 100 gives
  // sqrt(1600 / 65535) * 65535, about 10240.
  const auto linear = static_cast<float>(level * level * map.scale);
  return truncateTo<uint16_t>(std::sqrt(linear / 65535) * 65535);
}

}  // namespace

std::optional<PixelMap> PixelMap::decode(std::span<const uint8_t> payload) {
  try {
    if (PixelMap map = readPixelMap(ByteBuffer::wrap(payload)); map.entries) return map;
  } catch (const BufferUnderrun&) {
  }
  return std::nullopt;
}

std::optional<PixelMapPoint> PixelMap::entryAt(uint32_t index) const {
  // Covers null entries too, since count() is then 0. Below, grid column 10 with an originX of 48
  // gives x -38.
  if (index >= count()) return std::nullopt;
  const uint32_t packed = (*entries)[index];
  return PixelMapPoint{.x = static_cast<int32_t>(packed >> 18) - originX,
                       .y = static_cast<int32_t>(packed >> 4 & 0x3FFF) - originY,
                       .value = correctionValue(*this, packed & 15)};
}

}  // namespace k7z
