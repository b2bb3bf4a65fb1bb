// A sidecar file as an XML document, loaded through the library's file layer. One lock for all sidecars, since two
// paths may name one file, keeps every load and every edit apart from the others. Other processes are not kept out.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "runtime/process_mutex.h"
#include "runtime/replace_file.h"

namespace k7z::sidecar {

// Parsing takes up to some sixty times a file's size. A larger file is not read, as one that fails to read.
inline constexpr size_t kMaxSidecarSize = size_t{16} << 20;

// What the file held at one moment. When it gives no sidecar document, being missing, empty, cut short or malformed,
// and a save that failed half-way has left a copy beside it that gives one, what that copy holds.
class SidecarDocument {
 public:
  explicit SidecarDocument(std::string path);

  const std::string& path() const { return path_; }
  // The file that was read: the sidecar, or the copy that stands in for it.
  const std::string& source() const { return source_; }
  // Whether the file is there but could not be read whole, so that it may hold more than this document, which is
  // then empty. A missing, empty or malformed file holds nothing.
  bool unreadable() const { return unreadable_; }
  // Null unless the file is a sidecar of version 2.0.
  const TiXmlElement* root() const;

 private:
  std::string path_;
  std::string source_;
  bool unreadable_ = false;
  TiXmlDocument document_;
};

// One load, change and save. It holds the lock for as long as it lives, so its thread must load no other sidecar.
class SidecarEdit {
 public:
  explicit SidecarEdit(std::string path);

  // Null unless the file is a sidecar of version 2.0.
  const TiXmlElement* root() const;

  // The root to write into, made complete and stamped with this library's name. Null when the file that was read, the
  // sidecar or the copy that stands in for it, holds something that saving would lose, because it could not be read or
  // parsed to its end.
  TiXmlElement* ensureSidecarRoot();

  // The file keeps its old contents when this fails, unless a host's interface could neither write it nor write them
  // back; a whole copy of the new contents then lies beside it, which later loads take in its place while the file
  // gives no sidecar document. A save that leaves the file whole leaves no copy. See `replaceFile`.
  [[nodiscard]] bool save() const;

 private:
  std::lock_guard<ProcessMutex> lock_;
  std::string path_;
  std::string loadedBytes_;
  TiXmlDocument document_;
  bool rewritable_ = false;
  PreviousText loadedFrom_ = PreviousText::InFile;
};

}  // namespace k7z::sidecar
