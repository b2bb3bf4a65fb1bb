// The part of a frame atom that holds the picture, in each of its three forms.
#pragma once

#include "support/clip/coded_picture.h"

namespace k7z::test::clip {

// Versions 5 and 6: the compact frame header and the tiles' components.
Bytes compactFrameData(const CodedPicture& picture, uint16_t version);

// Version 4: the scrambled header and the tile-parts.
Bytes version4FrameData(const CodedPicture& picture);

// Versions 2.05 and 3: a parameter box and a code-stream box.
Bytes boxFrameData(const CodedPicture& picture, const Bytes& parameters);

}  // namespace k7z::test::clip
