#pragma once

#include "support/clip/coded_picture.h"

namespace k7z::test {

// A wavelet or DCT picture of one tile without margins, from the size of a plane and its only component.
CodedPicture wholeFramePicture(PictureCodec codec, int planeWidth, int planeHeight, CodedComponent component);

// What the container makes of a wavelet or DCT picture for the tile decoder: the tile table and the tiles' streams.
Bytes wholeFramePart(const CodedPicture& picture);

}  // namespace k7z::test
