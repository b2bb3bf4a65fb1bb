// Tiny clips and movies that between them have every version, codec, track and correction.
#pragma once

#include <vector>

#include "support/clip_builder.h"
#include "support/qrix_movie.h"

namespace k7z::fuzz {

inline constexpr uint32_t kSeedWidth = 96;
inline constexpr uint32_t kSeedHeight = 64;

// Of that size.
test::SensorMosaic seedMosaic();

// The camera's paint controls, all switched on, which allow colour version 5.
test::ClipTags paintTags();

// A frame of each of two exposures.
test::ClipDescription dualExposureClip(uint16_t version);

// A host may choose between its exposures or blend them. From version 6.1 on they extend the highlights instead.
inline bool isBlendable(const test::ClipDescription& clip) {
  return !clip.secondPictures.empty() && clip.version < 0x601;
}

// The encoder cannot write the code-blocks of version 4, so that clip opens but its picture fails.
inline bool isDecodable(const test::ClipDescription& clip) { return clip.version >> 8 != 4; }

// Each is one segment.
const std::vector<test::ClipDescription>& seedClips();
const std::vector<test::QrixMovie>& seedMovies();
// The first movie, then the clips.
const std::vector<test::Bytes>& seedFiles();

}  // namespace k7z::fuzz
