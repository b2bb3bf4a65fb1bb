// A small file that copies put beside the files they write, and that several of them may rely on at once, as stills of
// one clip share its LUT file in a folder. On disk a copy that relies on such a file holds it open under a shared lock
// (FileLock) for as long as it runs; the copy that made the file removes it again only under an exclusive lock, so
// never while another copy runs, in this process or another.
#pragma once

#include <string>
#include <string_view>

#include "runtime/file_io.h"
#include "runtime/function_ref.h"

namespace k7z {

class SharedFileHold {
 public:
  enum class Found {
    Held,
    Missing,    // Nothing of the name, or a link that leads nowhere.
    OtherText,  // A file of other text, or something other than a file.
    Unreadable,
  };

  // Holds the file that `path` names now, if it holds exactly `text`, and lets go of any that this held before. A
  // host's file is compared, and neither locked nor kept open. On disk a file that another copy is removing counts as
  // missing once it is gone, and one that stays locked against this copy for a few seconds as unreadable.
  Found hold(const std::string& path, std::string_view text);
  bool isHeld() const { return held_; }
  void release();

 private:
  bool held_ = false;
  FileHandle lockedFile_;  // on disk
};

// Removes a file that a copy made on disk, if its name still gives that file, if no copy holds it now, and if
// `unused` then answers true: the test of whatever else may rely on the file beside it, such as a finished clip.
bool removeUnsharedFile(const MadeFile& file, FunctionRef<bool()> unused);

}  // namespace k7z
