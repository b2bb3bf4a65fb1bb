// Tells what kind of clip a file holds without opening it as one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "container/movie_media_file.h"

namespace k7z {

// `start` is the beginning of the file. Without `movieProbe` only K7Z files are recognised.
ClipKind probeBufferKind(std::span<const uint8_t> start, const MovieProbe& movieProbe = {});

// Looks at the first 8 KiB; CLIP_KIND_NONE for a file that is shorter or cannot be read.
ClipKind probeClipKind(const std::string& path, const MovieProbe& movieProbe = {});

}  // namespace k7z
