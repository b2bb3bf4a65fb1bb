#pragma once

#include <string>
#include <string_view>

namespace k7z {

// Added to a file's name for the copy that a host's IoInterface receives before the file itself is written.
inline constexpr const char* kReplacementSuffix = ".new";

// Gives a small file new contents, so that a write that fails does not cost it the old ones. `previous` is what the
// caller has read from the file, and is empty for a new file.
//
// On disk, a finished copy is renamed over the file, with its owner and mode; symbolic links are followed. A file that
// is read-only, or that has contents although the caller has read none, is refused.
//
// A host's IoInterface cannot rename, so `contents` go first to the copy beside the file, and the file is written in
// place only once that copy is whole. The copy is emptied once the file is whole, and kept if writing in place fails.
// A host that serves the file but leaves the copy to the library is refused.
//
// The file is also written in place if its folder on disk is not writable, or if a copy would lose its owner or its
// other names. After a failure in place, `previous` is written back as far as that works.
[[nodiscard]] bool replaceFile(const std::string& path, std::string_view contents, std::string_view previous);

}  // namespace k7z
