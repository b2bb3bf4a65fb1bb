// The user's .cube tables, shared across the process and named by handles. Any thread may call these functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "color/lut/lut3d.h"

namespace k7z {

// Counted from 1 and never reused; 0 is no table.
using LutHandle = uint64_t;

enum class LutLifetime {
  Counted,  // Lives until every load has been matched by a release. For hosts.
  Pinned,   // Lives until the process ends. For tables that clips and sidecars name.
};

struct LoadedLut {
  LutHandle handle;
  LutLifetime lifetime;  // That of the first load.
  std::string path;      // As given to the first load.
  std::string fileName;  // The file that was opened, which identifies the table.
  Lut3D table;
};

// Tries `path` if it names a folder, then its file name beside `basePath` (whose part after the last '/' is ignored),
// then the file name alone. A file that is already loaded keeps its handle and, unless pinned, gains a reference.
// Returns 0 when no file opens or the one that does is malformed.
LutHandle loadCubeLut(std::string_view path, std::string_view basePath, LutLifetime lifetime);

// Null for a handle that names no table. The result stays valid even if the table is released meanwhile.
std::shared_ptr<const LoadedLut> findLoadedLut(LutHandle handle);

// Drops one reference. Pinned tables and unknown handles are left alone.
void releaseLoadedLut(LutHandle handle);

}  // namespace k7z
