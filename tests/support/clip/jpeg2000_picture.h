#pragma once

#include "support/clip/coded_picture.h"
#include "support/j2k_encoder.h"

namespace k7z::test {

struct TileLayout {
  int tileCount = 1;   // 1..3 strips of equal width.
  uint8_t margin = 0;  // Mosaic samples coded beyond each side of a strip; even.
};

// The camera's JPEG 2000 coding, for clipOfMosaic. With one tile and no margin it also serves versions 2.05 and 3.
FrameEncoder jpeg2000Encoder(const CameraStreamOptions& options = {}, const TileLayout& layout = {});

// A picture of one tile without margins.
CodedPicture jpeg2000Picture(const CameraStream& stream);

}  // namespace k7z::test
