#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "container/media_file.h"
#include "runtime/file_io.h"

namespace k7z {

// A new file that grows by whole atoms, and that keeps them in step even when a write fails half-way.
class SegmentFile {
 public:
  // Makes the file. CREATE_EXISTS if anything has the name: on disk the check and the creation are one step, so a
  // file that appears meanwhile is never cut, and a symbolic link is never followed, whether or not it leads anywhere.
  CreateResult create(const std::string& path);
  // False if written data was lost.
  [[nodiscard]] bool close();
  // Closes the file and removes it, for one that holds nothing of use, unless something else has taken its name by
  // then. A host's IoInterface cannot remove files, so there it is only closed.
  void discard();

  // Whether the file was made on disk, and not through a host's IoInterface.
  bool isOnDisk() const { return madeOnDisk_.has_value(); }
  // Of a file made on disk, as it was when it was made or closed.
  const std::optional<MadeFile>& madeOnDisk() const { return madeOnDisk_; }
  // Where the next atom will start.
  uint64_t length() const { return atomsEnd_; }

  // Appends the pieces and then `zeroCount` zeros, and answers where they start.
  std::optional<uint64_t> append(std::initializer_list<ByteSpan> pieces, uint64_t zeroCount = 0);
  // The same with zeros up to a multiple of 4096.
  std::optional<uint64_t> appendAligned(ByteSpan head, ByteSpan body = {});

 private:
  bool write(ByteSpan bytes);
  bool fillToAtomsEnd();
  // Learns what the file is like now, which only this writer changes.
  void learnIdentity();

  FileHandle handle_;
  std::optional<MadeFile> madeOnDisk_;
  uint64_t written_ = 0;
  uint64_t atomsEnd_ = 0;  // beyond `written_` while the last atom is torn
};

}  // namespace k7z
