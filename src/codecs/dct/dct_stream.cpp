/*
 * Turns the bytes of a stream into a list of blocks whose segments are located but not yet
 * decoded. Blocks can only be found by walking, as each starts where the segments of the one
 * before it end. One running offset carries that walk and is checked against the data as it moves.
 * The result views the caller's bytes and does not copy them.
 */
#include "codecs/dct/dct_stream.h"

#include <algorithm>

#include "runtime/byte_buffer.h"
#include "runtime/endian.h"
#include "runtime/numbers.h"

namespace k7z::dct {
namespace {

constexpr size_t kFrameHeaderSize = 608;
constexpr size_t kLargestBlockHeader = 18;
constexpr size_t kBitLengthsSize = 2 * kPlaneCount;
constexpr uint8_t kMaxScale = 224;

// The forms of a block header, each named by its size in bytes. Version 2 stores that size first, then matrix flags.
enum BlockHeaderSize : size_t { kVersion1 = 9, kOneScale = 11, kPlaneScales = 14, kSubBlockScales = 18 };
constexpr unsigned kVersion1MatrixFlags = 0b1100;

// Each code is a 4-bit length and a 12-bit value, and covers the lookup from its own start to the next code's.
template <unsigned Bits>
bool readCodeLookup(ByteSpan codes, CodeLookup<Bits>& lookup) {
  for (size_t symbol = 0; symbol < codes.size() / 2; ++symbol) {
    const unsigned word = readBigEndian16(&codes[2 * symbol]);
    const unsigned length = word >> 12;
    const unsigned code = word & 0xFFF;
    // A code must fit its own length, which also keeps the index below inside the table. With 6
    // bits, the binary code 101 starts at entry 40 and covers up to 47 if the next one starts at
    // 48.
    if (length == 0 || length > Bits || code >> length != 0) return false;
    lookup.entries[code << (Bits - length)] = {static_cast<uint8_t>(length), static_cast<uint8_t>(symbol)};
  }
  for (size_t i = 1; i < lookup.entries.size(); ++i)
    if (lookup.entries[i].length == 0) lookup.entries[i] = lookup.entries[i - 1];
  return true;
}

int countBlocks(const DctFrameHeader& header) {
  return ceilDiv(header.width, kBlockWidth) * ceilDiv(header.height, kBlockHeight);
}

bool readFrameHeader(ByteSpan in, DctFrameHeader& header) {
  if (in.size() < kFrameHeaderSize) return false;
  header.version = in[16];
  header.width = readBigEndian16(&in[18]);
  header.height = readBigEndian16(&in[20]);
  const int blockCount = readBigEndian16(&in[24]);
  if ((header.version != 1 && header.version != 2) || in[22] != kSubBlocksPerBlock || in[23] != 0) return false;
  // A width or height of 0 gives no blocks and is refused here, so a parsed stream has at least
  // one. A 1920 x 1080 plane needs 15 * 68 = 1020.
  if (blockCount == 0 || blockCount != countBlocks(header)) return false;

  std::ranges::copy(in.subspan(28, kSubBlockSize), header.matrices[0].begin());
  std::ranges::copy(in.subspan(284, kSubBlockSize), header.matrices[1].begin());
  return readCodeLookup(in.subspan(540, 14), header.codes.dc) && readCodeLookup(in.subspan(554, 36), header.codes.ac) &&
         readCodeLookup(in.subspan(590, 18), header.codes.run);
}

// Reads the block at `offset` and moves `offset` past its segments.
bool readBlock(ByteSpan data, int version, size_t& offset, DctBlock& block) {
  const ByteSpan in = data.subspan(offset);
  // One check for the longest form covers all the header reads below, whichever form this is.
  if (in.size() < kLargestBlockHeader) return false;
  const size_t size = version == 1 ? size_t{kVersion1} : in[0];
  if (version == 2 && size != kOneScale && size != kPlaneScales && size != kSubBlockScales) return false;
  const unsigned matrixFlags = version == 1 ? kVersion1MatrixFlags : in[1];
  // Between the two leading bytes and the 8 bytes of bit lengths lie 1, 4 or 8 scales, for sizes
  // 11, 14 and 18.
  const ByteSpan scales = version == 1 ? in.first(1) : in.subspan(2, size - 2 - kBitLengthsSize);
  const ByteSpan bitLengths = in.subspan(size - kBitLengthsSize, kBitLengthsSize);
  if (std::ranges::any_of(scales, [](uint8_t scale) { return scale == 0 || scale > kMaxScale; })) return false;

  offset += size;
  for (size_t plane = 0; plane < kPlaneCount; ++plane) {
    DctSegment& segment = block.segments[plane];
    // Testing a segment's start also tests the end of the one before; the last end is tested on
    // return.
    if (offset >= data.size()) return false;
    segment.offset = static_cast<uint32_t>(offset);  // 65535 blocks of the largest size take less than 4 GiB.
    segment.bitLength = readBigEndian16(&bitLengths[2 * plane]);
    // Bit p belongs to plane p, so the fixed flags of version 1 give matrix 0 to planes 0 and 1,
    // and matrix 1 to planes 2 and 3.
    segment.matrix = matrixFlags >> plane & 1;
    if (size == kSubBlockScales)
      std::ranges::copy(scales, segment.scales.begin());
    else
      segment.scales.fill(scales[size == kPlaneScales ? plane : 0]);
    offset += ceilDiv(size_t{segment.bitLength}, 8);
  }
  return offset <= data.size();
}

}  // namespace

std::optional<DctStream> parseDctStream(ByteSpan data) {
  DctStream stream;
  stream.data = data;
  if (!readFrameHeader(data, stream.header)) return std::nullopt;

  const DctFrameHeader& header = stream.header;
  // A block takes at least 9 bytes, so a short input reserves little even if its header names a
  // huge picture.
  stream.blocks.reserve(std::min(static_cast<size_t>(countBlocks(header)), data.size() / kVersion1));
  size_t offset = kFrameHeaderSize;
  for (int y = 0; y < header.height; y += kBlockHeight) {
    for (int x = 0; x < header.width; x += kBlockWidth) {
      DctBlock& block = stream.blocks.emplace_back();
      block.x = static_cast<uint16_t>(x);
      block.y = static_cast<uint16_t>(y);
      block.width = static_cast<uint16_t>(std::min(kBlockWidth, header.width - x));
      block.height = static_cast<uint16_t>(std::min(kBlockHeight, header.height - y));
      if (!readBlock(data, header.version, offset, block)) return std::nullopt;
    }
  }
  return stream;
}

}  // namespace k7z::dct
