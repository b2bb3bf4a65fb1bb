// Tells what kind of clip a file holds without opening it as one.
#pragma once

#include <string>

#include "container/movie_media_file.h"

namespace k7z {

// Looks at the first 8 KiB; CLIP_KIND_NONE for a file that is shorter or cannot be read.
// Without `movieProbe` only K7Z files are recognised.
ClipKind probeClipKind(const std::string& path, const MovieProbe& movieProbe = {});

}  // namespace k7z
