// The inverse of the integer 5/3 wavelet, a row at a time. Sums wrap and shifts are arithmetic. Nothing outside the
// stated lengths is read or written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7z::wavelet {

// Along a row: makes `width` samples (3 or more) from (width + 1) / 2 low-pass and width / 2 high-pass ones.
void synthesiseRow(const int32_t* low, const int32_t* high, int32_t* out, size_t width);

// Down the columns, first step: turns a low-pass row into an even row, given the high-pass rows around it. `above` is
// null at the top; at the bottom the last high-pass row is given twice.
void undoUpdate(int32_t* low, const int32_t* above, const int32_t* below, size_t width);

// Second step: turns a high-pass row into an odd row, given the even rows around it. `below` is null at the bottom.
void undoPrediction(int32_t* high, const int32_t* above, const int32_t* below, size_t width);

}  // namespace k7z::wavelet
