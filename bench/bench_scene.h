// The one picture that all benchmarks work on: a 4096x2160 mosaic of sky, foliage, a colour chart and a zone plate,
// with sensor noise. Each form is made on first use and kept.
#pragma once

#include <cstdint>
#include <vector>

#include "support/clip/coded_picture.h"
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

// The scene in the other codecs, also at about 3 bits a sample. These are made anew on each call.
test::CodedPicture sceneAsWavelet();
test::CodedPicture sceneAsDct();
constexpr int kJpegXsLeftMargin = 4;
constexpr uint32_t kJpegXsBlackLevel = 4033;
test::Bytes sceneAsJpegXs();

// The scene four times over, 8192x4320, in JPEG 2000.
test::CodedPicture sceneAt8K();

}  // namespace k7z::bench
