// The one picture that all benchmarks work on: a 4096x2160 mosaic of sky, foliage, a colour chart and a zone plate,
// with sensor noise. Each form is made on first use and kept.
#pragma once

#include <k7z/clip.h>

#include <cstdint>
#include <vector>

#include "support/j2k_encoder.h"

namespace k7z::bench {

constexpr int kSceneWidth = 4096;
constexpr int kSceneHeight = 2160;

// Square-law codes (65535 x the root of the light), row after row. Each cell is green, red over blue, green.
const std::vector<uint16_t>& sceneMosaic();

// The same as four 2048x1080 planes in the order of the sinks' slots: top left, bottom left, top right, bottom right.
const test::J2kPicture& scenePlanes();

// The planes in the camera's JPEG 2000 form, at about 3 bits a sample.
const test::CameraStream& sceneStream();

// A one-frame clip of that stream, opened through the shared library. Null if the handshake fails.
ClipHandle* sceneClip();

}  // namespace k7z::bench
