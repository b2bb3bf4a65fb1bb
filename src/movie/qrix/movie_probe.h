#pragma once

#include <cstdint>
#include <span>

#include "container/media_file.h"

namespace k7z {

// The MovieProbe: tells a movie clip's kind from the first bytes of its file, normally 8 KiB. It knows only the
// layouts that the cameras write, so it answers CLIP_KIND_NONE for some files that would open.
ClipKind probeMovKind(std::span<const uint8_t> start);

}  // namespace k7z
