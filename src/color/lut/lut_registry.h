// The user's .cube tables, shared across the process and named by handles. Any thread may call these functions.
//
// A table stays in the registry while a host's load or a hold of the library's still has it. A file that has changed
// since it was loaded is read again under a new handle; the old handle goes on naming the old table until its last
// load or hold is gone. A file whose text is that of a table still registered gives that table and its handle, so a
// file edited back and forth is one table a text. Handles are never reused, so one that is gone answers as 0 does.
// Files are read and parsed outside the registry's lock, which every decode takes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "color/lut/lut3d.h"

namespace k7z {

// Counted from 1 and never reused; 0 is no table.
using LutHandle = uint64_t;

struct LoadedLut {
  LutHandle handle;
  // The file that was read, which identifies the table and is the name to report and store: on disk its absolute
  // path, through a host's IoInterface the name that the host was given.
  std::string fileName;
  Lut3D table;
};

// For a host. Tries `path` if it names a folder, then its file name beside `basePath` (whose part after the last '/'
// is ignored), then the file name alone; a relative name is taken from the current folder. Each load that answers a
// handle takes a reference for releaseLoadedLut. Returns 0 when no file opens or the one that does is malformed.
//
// Every search passes over a place where there is no file or this user may not open one (FileState Missing and
// Denied), and over a file above the text loader's limit.
LutHandle loadCubeLut(std::string_view path, std::string_view basePath);

// Null for a handle that names no table. The result stays valid even if the table is released meanwhile.
std::shared_ptr<const LoadedLut> findLoadedLut(LutHandle handle);

// Drops one of the host's references. Handles without one, such as those that only the library holds, are left alone.
void releaseLoadedLut(LutHandle handle);

// The library's own share of a table: a clip's or a sidecar look's. The table leaves the registry with its last hold
// and its last load by the host.
class HeldLut {
 public:
  HeldLut() = default;
  HeldLut(HeldLut&& other) noexcept
      : handle_(std::exchange(other.handle_, 0)),
        sawUnreadableFile_(std::exchange(other.sawUnreadableFile_, false)),
        sawMalformedFile_(std::exchange(other.sawMalformedFile_, false)) {}
  HeldLut& operator=(HeldLut&& other) noexcept;
  ~HeldLut();

  LutHandle handle() const { return handle_; }
  // Whether a file that the name reached is there but could not be read, as when a read fails or no file descriptor
  // is left (FileState Unreadable). The table that was meant is then unknown: there is none, or one from a later place
  // of the search.
  bool sawUnreadableFile() const { return sawUnreadableFile_; }
  // Whether the file that ended the search was read but is no table, as one that is empty or half written is.
  bool sawMalformedFile() const { return sawMalformedFile_; }

 private:
  friend HeldLut holdCubeLut(std::string_view name, std::string_view basePath);
  friend HeldLut holdLookLut(std::string_view path, std::string_view sidecarPath, LutHandle readThisOpen);
  HeldLut(LutHandle handle, bool sawUnreadableFile, bool sawMalformedFile)
      : handle_(handle), sawUnreadableFile_(sawUnreadableFile), sawMalformedFile_(sawMalformedFile) {}

  LutHandle handle_ = 0;
  bool sawUnreadableFile_ = false;
  bool sawMalformedFile_ = false;
};

// For the name that a clip's header gives: only its file name counts, and it is looked for in the folder of
// `basePath` alone, so the name reaches no other folder and a trim copies no file from elsewhere. No hold when that
// file is missing or malformed.
HeldLut holdCubeLut(std::string_view name, std::string_view basePath);

// For the path that a sidecar's look gives, which is where a save found the table: an absolute path as it is, a
// relative one from the sidecar's folder, then its file name beside the sidecar. Never the current folder. No hold
// when neither loads. A search that gives no table and met a file that could not be read is made once more.
// `readThisOpen` is a table that the same open of a clip has read just before, such as the camera's: where the search
// reaches its file, it takes that table unread, so that one open reads a file once.
HeldLut holdLookLut(std::string_view path, std::string_view sidecarPath, LutHandle readThisOpen = 0);

}  // namespace k7z
