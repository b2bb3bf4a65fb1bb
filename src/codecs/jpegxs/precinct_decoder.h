// Decodes the packets of one precinct after another. All that passes between precincts is one line of bit-plane counts
// for each band, from which the next line down is predicted; a slice starts afresh.
#pragma once

#include <array>
#include <vector>

#include "codecs/jpegxs/codestream.h"
#include "codecs/jpegxs/entropy_kernels.h"

namespace k7z::jpegxs {

// Where each line of a precinct row goes: by band, then by line. Lines need kLineSlack bytes after them.
using PrecinctLines = std::array<std::array<int16_t*, 4>, kMaxBands>;

class PrecinctDecoder {
 public:
  PrecinctDecoder(const Codestream& stream, Resolution resolution);

  // Decodes a row of precincts: the first of a slice, or the one below the last. Without `out` it only follows the
  // counts, which is all that the rows below need. Throws StreamError.
  void decodeRow(int row, const PrecinctLines* out);

 private:
  // How one band is coded in the current precinct.
  struct BandCoding {
    LineCoding line;
    bool predicted = false;
    bool hasSignificance = false;
    size_t firstColumn = 0;
  };
  struct Packet;

  void setUpBands(const Precinct& precinct, int x, bool firstOfSlice);
  ByteSpan withSlack(ByteSpan packets);
  Packet readPacket(BitReader& in, const PacketShape& shape) const;
  void decodePacket(Packet packet, const PacketShape& shape, const PrecinctLines* out);
  const uint8_t* takeCodes(Packet& packet, const BandCoding& coding);

  const Codestream& stream_;
  Resolution resolution_;
  BitReader slice_;  // At the next precinct.
  std::vector<BandCoding> codings_;
  std::vector<std::vector<uint8_t>> counts_;  // By band: the latest line's, across all precinct columns.
  std::vector<uint8_t> packetCodes_;
  std::vector<uint8_t> lineScratch_;
  std::vector<uint8_t> paddedPackets_;
};

}  // namespace k7z::jpegxs
