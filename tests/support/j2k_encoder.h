// Encodes planes as the camera does in version 5 and 6 frames: JPEG 2000 with the irreversible 5/3 kernel of
// ISO 15444-2, 64x16 code-blocks that restart at every pass, and one tile-part a component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace k7z::test {

// Components of one size, row after row, in the sinks' float form: -0.5 .. 0.5 spans the range.
struct J2kPicture {
  int width = 0;
  int height = 0;
  std::vector<std::vector<float>> planes;
};

struct CameraStreamOptions {
  int levels = 5;             // frames have 4 or 5
  int bitDepth = 16;          // 12 or 16; only the header shows it
  int guardBits = 1;          // 0..2
  double step = 1.0 / 16384;  // the decoded samples are off by about 0.3 steps (root mean square); at least 2^-22
};

struct CameraStream {
  using Bytes = std::vector<uint8_t>;

  int width = 0;
  int height = 0;
  CameraStreamOptions options;
  std::vector<uint16_t> quantisation;      // exponent << 11 | mantissa of the 3 x levels + 1 bands, coarse to fine
  std::vector<std::vector<Bytes>> chunks;  // [component][resolution]: that resolution's packets

  // A component as a frame stores it: room for the 14 bytes of SOT and SOD, the chunks, and two spare bytes.
  Bytes storedComponent(size_t component) const;
  // What the decoder receives once the main header is rebuilt.
  Bytes codestream() const;
  // The same packets under an ISO 15444-1 header that names the 9/7: another picture, but the same work, and any
  // decoder reads it.
  Bytes twin() const;
};

// Uses a thread a component; a 4096x2160 frame takes about a second of processor time.
CameraStream encodeCameraStream(const J2kPicture& picture, const CameraStreamOptions& options = {});

}  // namespace k7z::test
