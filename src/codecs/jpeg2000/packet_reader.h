// Reads packets (ISO 15444-1 B.9 and B.10): finds each code-block's passes and where its codewords lie.
#pragma once

#include <span>
#include <vector>

#include "codecs/jpeg2000/tile_component.h"

namespace k7z::j2k {

class PacketReader {
 public:
  // Reads from `parts`, all or some of the tile's. What the blocks then point to lives in the arena.
  PacketReader(const Codestream& stream, const Tile& tile, std::span<const std::span<const uint8_t>> parts,
               Arena& arena)
      : stream_(stream), tile_(tile), laterParts_(parts), arena_(arena) {}

  // Reads the precinct's next layer. False if the stream was closed before it; throws if it is damaged or cut off.
  bool readPacket(Precinct& precinct);

 private:
  bool skipMarker(uint8_t code, size_t size);
  void readBandHeader(HeaderBits& bits, PrecinctBand& share, int layer);
  void readPieceLengths(HeaderBits& bits, CodeBlock& block);

  const Codestream& stream_;
  const Tile& tile_;
  std::span<const uint8_t> rest_;  // Of the current tile-part.
  std::span<const std::span<const uint8_t>> laterParts_;
  Arena& arena_;
  std::vector<std::span<CodewordPiece>> announced_;  // By the current header, waiting for their offsets.
};

}  // namespace k7z::j2k
