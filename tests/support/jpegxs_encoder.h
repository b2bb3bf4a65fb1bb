// Encodes a Bayer mosaic as a JPEG XS code-stream (ISO 21122-1), as the frames of a Qrix clip are. There is no rate
// control: one quantisation serves the whole picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace k7z::test {

// Linear samples of `depth` bits, row after row, margins included. Width and height are even.
struct XsMosaic {
  int width = 0;
  int height = 0;
  int depth = 14;
  std::vector<uint16_t> samples{};
};

// The defaults are those of the High Bayer profile.
struct XsOptions {
  // Lossless coding throws if a coefficient needs more than 15 bits: never up to 12 bits, seldom at 14 in smooth
  // scenes. Otherwise the samples go through the quadratic curve and lose about `quantisation` of the 12 bits of their
  // roots.
  bool lossless = false;
  int quantisation = 0;

  int levelsX = 5;  // the mosaic must be at least 2 << levelsX wide and 2 << levelsY tall
  int levelsY = 2;
  int plainComponents = 1;
  int sliceHeight = 4;      // precinct rows
  int precinctUnits = 0;    // of 8 << levelsX cells; 0 for the whole width
  bool greenFirst = false;  // GRBG rather than RGGB
  bool inLine = false;
  int redShift = 2;
  int blueShift = 2;
  bool separateSigns = false;
  bool insignificantIsZero = true;
  bool longHeaders = false;
  uint32_t countModeSeed = 0;  // not 0: every band and packet draws its way of coding counts at random
};

std::vector<uint8_t> encodeJpegXs(const XsMosaic& mosaic, const XsOptions& options = {});

// In mosaic samples. A frame needs a left margin of at least 4. The library's picture starts one column to the left of
// the margin's end, so that an RGGB stream gives its GRBG planes.
struct XsMargins {
  int top = 0;
  int bottom = 0;
  int left = 4;
  int right = 0;
};

// The stream behind a table of one tile, as createTileDecoder takes it. The size is the frame's, without margins.
std::vector<uint8_t> jpegXsFramePart(std::span<const uint8_t> stream, int width, int height, XsMargins margins = {});

}  // namespace k7z::test
