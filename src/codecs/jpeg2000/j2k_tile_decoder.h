// The back-end for JPEG 2000 parts: each tile is a code-stream whose components are the planes.
#pragma once

#include <memory>

#include "codecs/tile_decoder.h"

namespace k7z {

// Each tile gets one slice for each thread.
std::unique_ptr<TileDecoder> createJ2kTileDecoder(int threads);

}  // namespace k7z
