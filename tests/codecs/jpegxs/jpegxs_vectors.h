// The committed JPEG XS streams and the mosaics that they must give.
#pragma once

#include <bit>
#include <string>

#include "support/jpegxs_encoder.h"
#include "support/pgm.h"
#include "support/test_data.h"

namespace k7z::test {

// An entry is the stem of three files, the stream and its mosaics at full and half size. It also
// names a test, so it may hold only letters, digits and underscores.
inline constexpr const char* kXsVectors[] = {
    "all_wavelet_one_slice_14",
    "columns_one_level_12",
    "columns_two_plain_14",
    "filler_and_surplus_14",
    "high_extended_16",
    "high_low_rate_12",
    "high_quadratic_14",
    "high_rate_inline_16",
    "light_inline_12",
    "light_quadratic_14",
    "lossless_12",
    "main_extended_14",
    "main_full_12",
    "main_inline_16",
    "three_plain_thin_slices_10",
    "wide_long_headers_12",
};

inline Bytes xsStream(const std::string& name) { return readFileBytes(testDataPath("jpegxs/" + name + ".jxs")); }

inline XsMosaic xsMosaic(const std::string& name, bool half) {
  const Pgm pgm = readPgm((half ? "jpegxs/half/" : "jpegxs/") + name + ".pgm");
  XsMosaic mosaic;
  mosaic.width = pgm.width;
  mosaic.height = pgm.height;
  // The depth comes from the largest code that the PGM header allows, not from the samples: 4095
  // gives 12, 16383 gives 14.
  mosaic.depth = static_cast<int>(std::bit_width(pgm.largestCode));
  mosaic.samples = pgm.samples;
  return mosaic;
}

}  // namespace k7z::test
