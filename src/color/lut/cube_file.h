// The .cube text format: a "LUT_3D_SIZE N" line, then N^3 rows of red, green and blue in the order of Lut3D.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "color/lut/lut3d.h"

namespace k7z {

class TextFile;

// Skips every line that is neither the size nor a row after it, so titles, comments and domains have no effect.
// Nothing unless there is exactly one size, from 17 to 65, followed by exactly N^3 rows of finite numbers.
std::optional<Lut3D> parseCubeFile(TextFile& file);

// Writes `preamble`, the size and the rows, to six decimals. Leaves no file behind when it fails, and fails where the
// name is that of something other than a regular file, which it leaves as it is.
[[nodiscard]] bool writeCubeFile(const std::string& path, std::string_view preamble, const Lut3D& table);

}  // namespace k7z
