// The library's only configuration: nine bounded integers. The handshake writes them, everything else reads them.
#pragma once

#include <cstdint>

namespace k7z {

enum FeatureFlag : int {
  FLAG_INSTRUCTION_SET_LEVEL = 1,  // -1..5. SIMD code is chosen from the processor alone, so it selects nothing.
  FLAG_MAX_CODEC_PROFILE = 2,      // -1..255. Higher codec profiles are refused; -1 stands for 15.
  FLAG_PRUNE_FRAME_METADATA = 3,   // 0..1, initially 1.
  FLAG_INDEX_MODE = 4,             // 1 always rebuilds a clip's index by scanning, 2 never does.
  FLAG_PIXEL_CORRECTION_MODE = 5,  // 0..2. Non-zero switches defect-pixel correction off.
  FLAG_EXTENDED_FEATURES = 6,      // 0..1.
  FLAG_EXT_HIGHLIGHTS_OFF = 7,     // 0..1. Extended-highlight clips are read as plain dual-exposure ones.
  FLAG_HOST_LEVEL = 8,             // 0..3.
  FLAG_MOVIE_TIMING_MODE = 9,      // 0..1.
};

// False, and nothing changes, for an unknown flag or a value outside its bounds.
bool setFeatureFlag(int flag, int32_t value);
// -1 for an unknown flag.
int32_t getFeatureFlag(int flag);

inline bool hasExtendedFeatures() { return getFeatureFlag(FLAG_EXTENDED_FEATURES) == 1; }

}  // namespace k7z
