// The marker segments that say how tiles are coded, and the rules by which they override each other.
#pragma once

#include <map>
#include <vector>

#include "codecs/jpeg2000/codestream.h"
#include "runtime/byte_buffer.h"

namespace k7z::j2k {

// Gathers the segments of the main header. A copy of it then gathers those of one tile.
class CodingSegments {
 public:
  explicit CodingSegments(const std::vector<int>& precisions);

  CodingSegments forTile() const;
  // `body` follows the segment's length. Skips what does not bear on the samples; throws at what it cannot honour.
  void read(uint16_t marker, ByteBuffer& body);
  // The tile's coding, without its area and parts. Throws if a segment is missing or they do not fit together.
  Tile settle() const;

 private:
  // A segment holds unless one of a higher rank was read: COD, COC, then the tile's COD and COC. Likewise QCD, QCC.
  struct Ranks {
    int style = 0;
    int quantisation = 0;
  };

  int rankOf(bool forOneComponent) const { return 1 + 2 * inTile_ + forOneComponent; }
  size_t readComponentNumber(ByteBuffer& in) const;
  void setStyle(size_t component, int rank, const ComponentStyle& style);
  void setQuantisation(size_t component, int rank, const Quantisation& quantisation);
  void readCod(ByteBuffer& in);
  void readCoc(ByteBuffer& in);
  void readQcd(ByteBuffer& in);
  void readQcc(ByteBuffer& in);
  void readPoc(ByteBuffer& in);
  void readAtk(ByteBuffer& in);

  Tile tile_;
  std::vector<Ranks> ranks_;
  ProgressionOrder order_{};
  std::map<uint8_t, LiftingKernel> kernels_;
  bool inTile_ = false;
  bool progressionsInherited_ = false;
};

}  // namespace k7z::j2k
