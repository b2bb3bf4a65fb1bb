/*
 * Parses the whole stream and checks the index size first, so that the entries can then be written
 * through one advancing pointer without further bounds checks.
 */
#include "codecs/dct/block_index.h"

#include <limits>

#include "codecs/dct/dct_stream.h"
#include "runtime/endian.h"

namespace k7z {
namespace {

// The sum of what putEntry writes, 4 + 2 + 2 + 8 x 2 + 4 x 4 + 4; the size check relies on the two
// agreeing.
constexpr size_t kEntrySize = 44;

template <typename T>
void put(uint8_t*& out, T value) {
  writeLittleEndian<T>(out, value);
  out += sizeof(T);
}

void putEntry(uint8_t*& out, const dct::DctBlock& block, uint32_t plane) {
  const dct::DctSegment& segment = block.segments[plane];
  put<uint32_t>(out, segment.offset);
  put<uint16_t>(out, segment.bitLength);
  put<uint16_t>(out, segment.matrix);
  for (const uint8_t scale : segment.scales) put<uint16_t>(out, scale);
  for (const uint16_t value : {block.x, block.y, block.width, block.height}) put<uint32_t>(out, value);
  put<uint32_t>(out, plane);
}

}  // namespace

size_t buildKind3BlockIndex(std::span<uint8_t> out, std::span<const uint8_t> data, bool skipPlane1) {
  const std::optional<dct::DctStream> stream = dct::parseDctStream(data);
  if (!stream) return 0;
  const size_t entryCount = stream->blocks.size() * (skipPlane1 ? dct::kPlaneCount - 1 : dct::kPlaneCount);
  const size_t size = sizeof(uint16_t) + entryCount * kEntrySize;
  // Must precede the first write: it keeps the cast of the count below from truncating, and a
  // refusal leaves `out` untouched.
  if (entryCount > std::numeric_limits<uint16_t>::max() || size > out.size()) return 0;

  uint8_t* next = out.data();
  put(next, static_cast<uint16_t>(entryCount));
  // A block's planes stay adjacent, in ascending order.
  for (const dct::DctBlock& block : stream->blocks)
    for (uint32_t plane = 0; plane < dct::kPlaneCount; ++plane)
      if (plane != 1 || !skipPlane1) putEntry(next, block, plane);
  return size;
}

}  // namespace k7z
