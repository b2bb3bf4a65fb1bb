// The files that belong to a clip beside its media.
#pragma once

#include <k7z/clip.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k7z {

class ClipReader;

struct SideFile {
  SideFileKind kind;
  std::string path;
};

// The clip's path with another extension. With `dropSuffix` the segment number goes too: A001_C002_001.K7Z gives
// A001_C002.cdl.
std::string deriveSidePath(std::string_view clipPath, std::string_view extension, bool dropSuffix);

std::string deriveSidecarPath(const ClipReader& reader, std::string_view clipPath);

// The media files, then whichever of the camera's LUT, CDL and WAV files are present. Nothing if one of those is there
// but cannot be opened or sized, as for want of a file descriptor.
std::optional<std::vector<SideFile>> findSideFiles(const ClipReader& reader, std::string_view clipPath);

}  // namespace k7z
