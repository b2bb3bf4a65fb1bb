#pragma once

#include <k7z/writing.h>

#include <cstdint>
#include <string>

#include "decode/clip/clip_reader.h"
#include "runtime/function_ref.h"

namespace k7z {

struct TrimRequest {
  std::string path;  // of the first segment, whatever number it carries
  uint64_t firstFrame = 0;
  uint64_t lastFrame = 0;
  bool withAudio = false;
  uint32_t frameRateIndex = 0;
  uint32_t colorScienceSet = 0;
  // If not empty, the new clip's timecodes count from these.
  std::string startAbsoluteTimecode{};
  std::string startEdgeTimecode{};
};

// Copies a range of frames, which must lie in the clip, and answers with all new files closed. `onFrame` is called
// with each frame that has been written, and answers whether to go on. Each read takes globalClipMutex by itself, so
// decodes go on in between.
TrimCode trimClip(ClipReader& reader, const TrimRequest& request, FunctionRef<bool(uint64_t frame)> onFrame) noexcept;

}  // namespace k7z
