// What a codec hands to raw processing: rows of up to four half-size planes.
#pragma once

#include <array>
#include <cstdint>

#include "image/frame_decode_options.h"
#include "image/plane.h"

namespace k7z {

// Overlap that a tile codes beyond its share of the frame, in samples of the rows being delivered.
struct Margins {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;

  bool operator==(const Margins&) const = default;
};

// One row of each delivered plane of one tile.
//
// Above colour version 2 the samples are floats in which -0.5..0.5 spans the 16-bit range, otherwise int16_t in
// -4096..4095. The wavelet codec delivers int32_t fixed point, to an adapter that converts it.
struct DecodedRows {
  // By site in the 2x2 cell: top left, bottom left, top right, bottom right. Null for a plane not in this call.
  std::array<const void*, 4> slots{};
  int width = 0;  // Samples in each row, margins included.
  int row = 0;    // Among the tile's rows, margin rows included.
  Margins margins;
  int x = 0;       // The tile's first coded column. The first kept sample goes to column 0 if x is 0, else left + x.
  int strip = 1;   // The tile's number from the left, counted from 1,
  int strips = 1;  // of this many.
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;

  // Called from many threads at once, with different rows, planes or strips.
  virtual void putRows(const DecodedRows& rows) = 0;
  // Once all rows are in: runs raw processing and writes the output. False if that failed.
  [[nodiscard]] virtual bool finish(const FrameDecodeOptions* options) = 0;
  // Only the adapter for fixed-point rows has a scale, and answers true.
  virtual bool setFixedPointScale(int /*mode*/) { return false; }
};

// Planes go in the order R, G1, B, G2.
inline constexpr std::array<size_t, 4> kPlaneOfSlot = {1, 2, 0, 3};

// Where delivered rows are kept as 16-bit samples.
struct RowDestination {
  // Without any border. A plane without data is skipped.
  std::array<Plane<uint16_t>, 4> planes;
  bool floatSamples = true;  // Floats become 0..65535, integers 0..4095.
  // Repeats the frame's first and last sample into the two columns beyond them, which the planes must have.
  bool replicateEdges = false;
};

// The samples of a delivered row that lie inside a plane.
struct KeptSamples {
  int row = 0;     // In the plane.
  int column = 0;  // Of the first kept sample, in the plane.
  int count = 0;   // From index margins.left of the delivered row. 0 for a margin row.
};

// Position and margins come from the file, so they are clipped to the plane.
KeptSamples keptSamples(const DecodedRows& rows, size_t planeWidth, size_t planeHeight);

void storeDecodedRows(const RowDestination& destination, const DecodedRows& rows);

}  // namespace k7z
