#pragma once

#include <string>
#include <string_view>

namespace k7z {

// Gives a small file new contents, so that a write that fails does not cost it the old ones. `previous` is what the
// caller has read from the file, and is empty for a new file.
//
// On disk, a finished copy is renamed over the file, with its owner and mode; symbolic links are followed. A file that
// is read-only, or that has contents although the caller has read none, is refused.
//
// The file is written in place if the host's IoInterface takes it, which cannot rename, if its folder is not writable,
// or if a copy would lose its owner or its other names. Then `previous` is written back after a failure, as far as
// that works.
[[nodiscard]] bool replaceFile(const std::string& path, std::string_view contents, std::string_view previous);

}  // namespace k7z
