// The wavelet coefficients of a few consecutive precinct rows, decoded when they are first asked for. The window slides
// down the picture, so the coefficients are still in cache when the wavelet takes them.
#pragma once

#include <vector>

#include "codecs/jpegxs/precinct_decoder.h"
#include "runtime/buffer_pool.h"

namespace k7z::jpegxs {

class CoefficientWindow {
 public:
  // `height` is in precinct rows.
  CoefficientWindow(const Codestream& stream, Resolution resolution, int height);

  // Puts the window's top at a precinct row. A move up, or into another slice, costs the counts of that slice's rows
  // above the window. Throws StreamError.
  void moveTo(int top);

  // Line y of a band, which must lie in the window, without the fraction bits. Its ends are repeated once on either
  // side. Throws StreamError.
  const int16_t* line(int band, int y);

 private:
  void decodeNextRow();

  const Codestream& stream_;
  Resolution resolution_;
  PrecinctDecoder decoder_;
  PooledArray<int16_t> storage_;
  std::vector<PrecinctLines> ring_;
  int top_ = 0;
  int nextRow_ = 0;  // The ring holds the rows from top_ up to this one.
};

}  // namespace k7z::jpegxs
