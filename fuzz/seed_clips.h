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

// Each is one segment.
const std::vector<test::ClipDescription>& seedClips();
const std::vector<test::QrixMovie>& seedMovies();

}  // namespace k7z::fuzz
