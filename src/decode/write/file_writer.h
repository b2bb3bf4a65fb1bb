#pragma once

#include <memory>
#include <string>

#include "container/write/clip_file_writer.h"

namespace k7z {

// Starts a clip from a host's header block: the clip-header atom and, from byte 4096 on, the pixel-map atom.
// Null if the header or the folder is refused.
std::unique_ptr<ClipFileWriter> createFileWriter(const std::string& folder, ByteSpan headerBlock, bool withAudio);

}  // namespace k7z
