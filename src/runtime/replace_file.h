#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/file_io.h"

namespace k7z {

// Added to a file's name for the copy that a host's IoInterface receives before the file itself is written.
inline constexpr const char* kReplacementSuffix = ".new";

// Where the caller has read the text that it passes as `previous`.
enum class PreviousText {
  InFile,
  // The file was missing, empty or not whole, and a failed replacement had left its text whole in the copy beside it.
  InCopy,
};

// Gives a small file new contents, so that a write that fails does not cost it the old ones. `previous` is what the
// caller has read from the file, and is empty for a new file.
//
// On disk, a finished copy is renamed over the file, with its owner and mode, and removed after any failure; symbolic
// links are followed. A file that is read-only, or that has contents although the caller has read none, is refused,
// and nothing is written.
//
// A host's IoInterface cannot rename, so `contents` go first to the copy beside the file, and the file is written in
// place only once that copy is whole. The copy is emptied once the file is whole, with the new contents or with
// `previous` written back after a failure, and kept otherwise. A host that serves the file but leaves the copy to the
// library is refused. On disk, such a copy is removed (or emptied, in a folder that is not writable) once the file is
// whole, with the new contents or the old ones, so that it cannot stand in for the file later.
//
// When `previous` comes from that copy, the copy is the only whole text: the file is written first, and the copy is
// emptied only once the file is whole.
//
// The file is also written over in place if its folder on disk is not writable, or if a copy would lose its owner or
// its other names. Nothing is written unless the disk and the process's limit on file size leave room for all of
// `contents`, so that no write raises SIGXFSZ; after a failure past that point, `previous` is written back as far as
// that works.
[[nodiscard]] bool replaceFile(const std::string& path, std::string_view contents, std::string_view previous,
                               PreviousText source = PreviousText::InFile);

// Where writeNewFile put a file.
enum class NewFile { NotWritten, OnDisk, ThroughHost };

// Writes a whole file that the library makes, such as a copy, under a name that nothing holds yet: it never replaces
// a file, nor anything else of that name. On disk the contents go under a temporary name beside it, which is linked to
// `path` once it is whole, and that fails if the name is taken by then; the temporary name is removed either way, so
// nothing is left empty or cut short. A file system without such links has `path` created exclusively and written in
// place, and removed after a failure. A host's IoInterface can neither create exclusively nor remove, so through it
// `path` is written in place, and after a failure it may be left empty or cut short.
//
// `details`, if given, learns why a file on disk was not written, or which file was made.
struct NewFileDetails {
  bool nameTaken = false;                // Something had the name, and was left as it was.
  std::optional<DiskIdentity> identity;  // Of the file made on disk: its device and inode.
};
[[nodiscard]] NewFile writeNewFile(const std::string& path, std::string_view contents,
                                   NewFileDetails* details = nullptr);

}  // namespace k7z
