// A JPEG XS code-stream taken apart as far as that is cheap: its headers, the shapes of its bands and packets, and
// where its slices lie. It never changes afterwards, so any number of threads may decode from it.
#pragma once

#include <vector>

#include "codecs/jpegxs/header.h"

namespace k7z::jpegxs {

inline constexpr int kMaxBands = 40;
inline constexpr int kGroupSize = 4;  // Coefficients that share a bit-plane count.
inline constexpr int kRunSize = 8;    // Groups that share a significance flag.

// Half size leaves out the finest wavelet level and gives a mosaic half as wide and half as tall.
enum class Resolution { kFull, kHalf };

// One direction of a band: how often it has been halved, and which half it is.
struct BandAxis {
  int level = 0;
  bool highPass = false;

  // The coefficients that `samples` component samples give.
  int length(int samples) const {
    const auto lowPassLength = [&](int levels) { return (samples + (1 << levels) - 1) >> levels; };
    return highPass ? lowPassLength(level - 1) - lowPassLength(level) : lowPassLength(level);
  }
};

struct Band {
  BandAxis x;
  BandAxis y;
  int width = 0;
  int height = 0;
  int precinctLinesLog2 = 0;  // A precinct holds 1, 2 or 4 of its lines.

  // Nothing else is predicted from a band that is not needed, so it can be left unread.
  bool neededAt(Resolution resolution) const {
    return resolution == Resolution::kFull || x.level != 1 || !(x.highPass || y.highPass);
  }
};

// A packet carries the same line of the precinct from each of the bands [firstBand, endBand).
struct PacketShape {
  int firstBand = 0;
  int endBand = 0;
  int line = 0;
};

struct Precinct {
  int quantisation = 0;
  int refinement = 0;
  ByteSpan bandModes;  // 2 bits for each band.
  ByteSpan packets;
};

class Codestream {
 public:
  // Throws StreamError if the headers are refused. The bytes must outlive the object.
  explicit Codestream(ByteSpan bytes);

  ByteSpan bytes() const { return bytes_; }
  const Header& header() const { return header_; }
  const std::vector<Band>& bands() const { return bands_; }
  const std::vector<PacketShape>& packets() const { return packets_; }  // Those of one precinct, in order.

  // Types count from the coarsest band to the finest. A component without a wavelet has type 0 only.
  int bandIndex(int component, int type) const;

  // False if the chain of slices and precincts is cut off or broken; nothing can be decoded then.
  bool isWhole() const { return !slices_.empty(); }

  // The precincts of a slice, row after row. Throws unless the stream is whole.
  ByteSpan slice(int number) const;

  Precinct readPrecinct(BitReader& in) const;

 private:
  std::vector<ByteSpan> findSlices(BitReader& in) const;

  ByteSpan bytes_;
  Header header_;
  std::vector<Band> bands_;
  std::vector<PacketShape> packets_;
  std::vector<ByteSpan> slices_;
};

}  // namespace k7z::jpegxs
