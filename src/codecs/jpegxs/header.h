// The marker segments in front of the first slice. A mosaic is coded as four components (Y, Cb, Cr and the difference
// of the greens), each with one value for every 2 x 2 cell. The comments give the fields' names in ISO 21122-1.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/jpegxs/bit_reader.h"

namespace k7z::jpegxs {

inline constexpr int kComponents = 4;

enum Marker : uint32_t {
  kStartOfCodestream = 0xFF10,
  kEndOfCodestream = 0xFF11,
  kPictureHeader = 0xFF12,
  kComponentTable = 0xFF13,
  kWeightsTable = 0xFF14,
  kComment = 0xFF15,
  kNonLinearity = 0xFF16,
  kWaveletExemptions = 0xFF17,
  kColorTransform = 0xFF18,
  kColorPattern = 0xFF19,
  kSliceHeader = 0xFF20,
  kCapabilities = 0xFF50,
};

// How working values become output samples.
struct OutputScaling {
  enum class Curve { kLinear, kQuadratic, kExtended };

  Curve curve = Curve::kLinear;
  int depth = 0;        // Bits of an output sample, 8..16.
  int workingBits = 0;  // Bw, depth..20.
  int dcOffset = 0;     // DCO; quadratic only.
  int toeEnd = 0;       // T1; this and the next two are for the extended curve only.
  int linearEnd = 0;    // T2
  int slopeShift = 0;   // E
};

struct StarTetrixParameters {
  bool inLine = false;      // Cf = 3: each pair of mosaic rows stands alone.
  int redShift = 0;         // e1
  int blueShift = 0;        // e2
  bool greenFirst = false;  // Ct: the cell's top-left site is green.
};

struct BandWeight {
  int gain = 0;
  int priority = 0;
};

struct Header {
  int width = 0;                     // W, of one component: half the mosaic's.
  int height = 0;                    // H
  int precinctWidth = 0;             // Cs, in component columns.
  int sliceHeight = 0;               // Hsl, in precinct rows.
  int levelsX = 0;                   // NLx, 1..5.
  int levelsY = 0;                   // NLy, 0..2.
  int waveletComponents = 4;         // Nc - Sd; the others are coded as they are.
  int fractionBits = 0;              // Fq, the left shift of every coefficient.
  bool longPacketHeaders = false;    // By Lh or by the width.
  bool uniformQuantiser = false;     // Qpih.
  bool separateSigns = false;        // Fs
  bool insignificantIsZero = false;  // Rm: otherwise an insignificant run takes the predicted counts.
  std::vector<BandWeight> weights;   // One for each band.
  StarTetrixParameters starTetrix;
  OutputScaling scaling;

  int bandTypes() const { return levelsX + 2 * levelsY + 1; }
  int bandCount() const { return bandTypes() * waveletComponents + kComponents - waveletComponents; }
};

// Reads from the start of a stream up to its first slice header. Throws StreamError if the headers are malformed or
// the picture is not a mosaic.
Header readHeader(BitReader& in);

}  // namespace k7z::jpegxs
