/*
 * Parses a packet's header, then assigns its body to code-blocks without copying a byte. The
 * header tells, block by block, how many passes are added and how long their pieces are. Pieces
 * are noted in that order and get their offsets only when the header has ended, since the body
 * starts there. What later packets build on stays in the precinct and its blocks: layers read, tag
 * trees, passes and length bits.
 */
#include "codecs/jpeg2000/packet_reader.h"

#include <bit>

namespace k7z::j2k {
namespace {

constexpr uint8_t kStartOfPacket = 0x91;
constexpr uint8_t kEndOfPacketHeader = 0x92;

// Fields of growing width; each that is all ones is followed by the next.
int readPassCount(HeaderBits& bits) {
  // The ranges join up: 0 gives 1 pass, 10 gives 2, 1100 gives 3, and the last field reaches 37 +
  // 127 = 164.
  uint32_t passes = 1;
  for (const int width : {1, 1, 2, 5, 7}) {
    const uint32_t field = bits.read(width);
    passes += field;
    if (field != (1u << width) - 1) break;
  }
  return static_cast<int>(passes);
}

}  // namespace

bool PacketReader::readPacket(Precinct& precinct) {
  for (; rest_.empty() && !laterParts_.empty(); laterParts_ = laterParts_.subspan(1)) rest_ = laterParts_.front();
  if (rest_.empty() && stream_.closed) return false;

  if (tile_.packetsMayBeNumbered) skipMarker(kStartOfPacket, 6);
  HeaderBits bits(rest_);
  announced_.clear();
  // A zero bit means an empty packet, which still counts as a layer.
  if (bits.read(1))
    for (PrecinctBand& share : precinct.bands) readBandHeader(bits, share, precinct.layersRead);
  ++precinct.layersRead;
  rest_ = bits.finish();
  if (tile_.packetHeadersAreClosed) require(skipMarker(kEndOfPacketHeader, 2), "a packet header lacks its EPH");

  // Offsets count from the start of the stream, so the parts must be views into its bytes. With
  // the body at 5000, pieces of 100 and 40 bytes get 5000 and 5100.
  const auto bodyOffset = static_cast<size_t>(rest_.data() - stream_.bytes.data());
  size_t bodySize = 0;
  for (const std::span<CodewordPiece> pieces : announced_) {
    for (CodewordPiece& piece : pieces) {
      piece.offset = static_cast<uint32_t>(bodyOffset + bodySize);
      bodySize += piece.length;
    }
  }
  require(bodySize <= rest_.size(), "a packet is cut off");
  rest_ = rest_.subspan(bodySize);
  return true;
}

bool PacketReader::skipMarker(uint8_t code, size_t size) {
  const bool found = rest_.size() >= size && rest_[0] == 0xFF && rest_[1] == code;
  if (found) rest_ = rest_.subspan(size);
  return found;
}

void PacketReader::readBandHeader(HeaderBits& bits, PrecinctBand& share, int layer) {
  const Band& band = *share.band;
  const Rect& grid = share.blockGrid;
  for (int64_t row = 0; row < grid.height(); ++row) {
    const std::span<CodeBlock> blocks = band.blockRow(grid.y0 + row).subspan(size_t(grid.x0 - band.blockGrid.x0));
    for (int64_t column = 0; column < grid.width(); ++column) {
      CodeBlock& block = blocks[size_t(column)];
      // A block already included spends one bit per packet. For a new one the tag tree is asked
      // only whether its first layer has come.
      if (block.passes > 0) {
        if (bits.read(1)) readPieceLengths(bits, block);
      } else if (share.firstLayers.read(bits, column, row, layer + 1) <= layer) {
        // With 10 planes in the band and 3 missing, 7 are coded. The limit makes the answer at
        // most band.planes, which leaves 0 and throws.
        const int planes = band.planes - share.missingPlanes.read(bits, column, row, band.planes);
        require(planes > 0, "a block lacks every plane");
        block.planes = static_cast<uint8_t>(planes);
        readPieceLengths(bits, block);
      }
    }
  }
}

void PacketReader::readPieceLengths(HeaderBits& bits, CodeBlock& block) {
  const int end = block.passes + readPassCount(bits);
  require(end <= passesOfPlanes(block.planes), "a block has more passes than planes");
  while (bits.read(1)) require(++block.lengthBits <= 24, "a length field is too wide");

  // No piece is without a pass, so this is room for all that the block can get.
  if (!block.pieces)
    block.pieces = arena_.reserve<CodewordPiece>(size_t(tile_.layers == 1 ? end : passesOfPlanes(block.planes))).data();
  CodewordPiece* const first = block.pieces + block.pieceCount;
  CodewordPiece* piece = first;
  // A frame has a hundred thousand of these lengths. Copies stay in registers.
  HeaderBits lengths = bits;
  const int lengthBits = block.lengthBits;
  const uint8_t style = block.style;
  uint32_t codedBytes = block.codedBytes;
  for (int pass = block.passes; pass < end;) {
    uint32_t passes = 1;
    // A piece ends with its codeword or with this packet's passes, whichever comes first.
    for (; ++pass < end && !endsCodeword(style, pass - 1);) ++passes;
    // With 3 length bits, 5 passes take 3 + 2 = 5 bits. The widest case, 24 + 7 = 31, still fits
    // one read.
    const uint32_t length = lengths.read(lengthBits + static_cast<int>(std::bit_width(passes)) - 1);
    require(length <= CodewordPiece::kMaxLength, "a codeword is too long");
    *piece++ = {0, length, passes};
    codedBytes += length;
  }
  bits = lengths;
  block.codedBytes = codedBytes;
  block.passes = static_cast<uint8_t>(end);
  block.pieceCount = static_cast<uint8_t>(piece - block.pieces);
  announced_.emplace_back(first, piece);
}

}  // namespace k7z::j2k
