// A host's requests to copy frames: their checks, and the thread of a trim.
#pragma once

#include <k7z/writing.h>

#include <cstdint>
#include <string>

namespace k7z {

class LoadedClip;

struct TrimCopyOrder {
  std::string folder;
  uint64_t firstFrame = 0;
  uint64_t lastFrame = 0;
  bool withAudio = false;
  int32_t frameRateIndex = 0;
  int32_t colorScienceSet = 0;
  TrimCallback callback = nullptr;
  void* user = nullptr;
};

// As K7Z_ABU and K7Z_ABV. `clip` is null if none is loaded.
ApiStatus startTrimCopy(const LoadedClip* clip, const TrimCopyOrder& order);
TrimCode writeFrameAsClip(const LoadedClip* clip, const std::string& path, uint64_t frame);

}  // namespace k7z
